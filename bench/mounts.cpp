/*
 * Describes the file systems the benchmark can make and mounts them for the lifetime of a
 * ScratchMount. WhyNotPossible tests the needs of a kind beforehand; the constructor then formats
 * and mounts, and the destructor undoes it. An empty mkfs command marks the kind that needs
 * neither an image nor a loop device, and both functions branch on it.
 */
#include "mounts.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "fixtures.h"
#include "measure.h"

namespace bench {

namespace {

bool OnPath(const std::string& program) {
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        if (::access((folder + program).c_str(), X_OK) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string Slug(const std::string& label) {
    std::string slug;
    for (const char c : label) {
        // tolower is undefined for negative values, which a plain char may hold, hence the cast to
        // unsigned char.
        slug += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return slug;
}

FileSystemKind Tmpfs() {
    return {"tmpfs", "tmpfs", "", false};
}

FileSystemKind Xfs(bool reflink) {
    return {reflink ? "XFS reflink" : "XFS", "xfs",
            std::string("mkfs.xfs -q -f -m reflink=") + (reflink ? "1" : "0"), reflink};
}

FileSystemKind Btrfs() {
    return {"btrfs", "btrfs", "mkfs.btrfs -q -f", true};
}

std::string WhyNotPossible(const FileSystemKind& kind) {
    if (::geteuid() != 0) {
        return "not root, so no mount";
    }
    if (kind.mkfs.empty()) {
        return {};
    }
    // The first word of the command is the program: "mkfs.xfs -q -f" gives "mkfs.xfs".
    const std::string program = kind.mkfs.substr(0, kind.mkfs.find(' '));
    if (!OnPath(program)) {
        return program + " is missing (Debian package " +
               (kind.type == "xfs" ? "xfsprogs" : kind.type + "-progs") + ")";
    }
    if (::access("/dev/loop-control", F_OK) != 0) {
        return "no loop devices";
    }
    return {};
}

ScratchMount::ScratchMount(const std::string& parent, const FileSystemKind& kind, std::int64_t size)
    : point_(parent + "/" + Slug(kind.label)) {
    std::filesystem::create_directories(point_);
    try {
        if (kind.mkfs.empty()) {
            RunCommand("mount -t " + kind.type + " -o size=" + std::to_string(size) + " " +
                       kind.type + " " + point_ + " 2>&1");
            return;
        }
        image_ = point_ + ".img";
        // An old image goes first, since truncate would keep its content. The new one is sparse
        // and takes up disk space only as blocks are written.
        RemoveIfPresent(image_);
        RunCommand("truncate -s " + std::to_string(size) + " " + image_);
        RunCommand(kind.mkfs + " " + image_ + " >/dev/null 2>&1");
        RunCommand("mount -t " + kind.type + " -o loop " + image_ + " " + point_ + " 2>&1");
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the folder and the image
        // are removed here. The error_code overloads do not throw, so the first error is the one
        // passed on.
        std::error_code ignored;
        std::filesystem::remove(point_, ignored);
        if (!image_.empty()) {
            std::filesystem::remove(image_, ignored);
        }
        throw;
    }
}

ScratchMount::~ScratchMount() {
    try {
        // Trims left the current folder inside; a busy file system would not unmount.
        std::filesystem::current_path(std::filesystem::path(point_).parent_path());
        // If this throws, the steps below are skipped, and the image stays in place under a file
        // system that is still mounted.
        RunCommand("umount " + point_);
        std::filesystem::remove(point_);
        if (!image_.empty()) {
            RemoveIfPresent(image_);
        }
    } catch (const std::exception&) {
        // Left for the user to see; the run's result stands.
    }
}

}  // namespace bench
