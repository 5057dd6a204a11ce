#include "platform/drives.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <sstream>

#include "platform/current_folder.h"
#include "platform/errors.h"
#include "platform/seams.h"

namespace platform {

// The program lists the mounted volumes: no test names them (platform/seams.h).
[[gnu::weak]] std::vector<std::string> seams::Drives() {
    return {};
}

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in names as octal escapes.
std::string Unescape(const std::string& field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                text += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

// Whether `path` is `folder` or lies inside it; `folder` is never the root here.
bool StartsWithFolder(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

// Where the system keeps file systems of its own; the media a person mounts under /run go
// to /run/media.
bool IsSystemPlace(const std::string& mountPoint) {
    static const char* const places[] = {"/proc", "/sys",     "/dev",      "/run", "/boot",
                                         "/snap", "/var/lib", "/var/snap", "/efi"};
    if (StartsWithFolder(mountPoint, "/run/media")) {
        return false;
    }
    return std::any_of(std::begin(places), std::end(places),
                       [&](const char* place) { return StartsWithFolder(mountPoint, place); });
}

bool IsBrowsedType(const std::string& type, const std::string& source) {
    static const std::set<std::string> network = {"nfs",   "nfs4",       "cifs", "smb3",
                                                  "smbfs", "fuse.sshfs", "9p",   "virtiofs"};
    static const std::set<std::string> internal = {"squashfs", "overlay", "autofs"};
    if (network.count(type) != 0) {
        return true;
    }
    return internal.count(type) == 0 && source.rfind("/dev/", 0) == 0;
}

// Whether the mount point `path` is a folder this user can reach now.
bool MountPointIsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Qt's QStorageInfo::mountedVolumes() reads the same table, but gives each mount point as
// text, so a folder whose name is not UTF-8 would not come back as its bytes, and it does not
// tell a bind mount of a part of another volume; this library has no Qt besides. The table
// is read here.
std::vector<std::string> VolumesIn(const std::string& table) {
    std::set<std::string> roots;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        // id parent major:minor root mount-point options [optional...] - type source options
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, options, field;
        fields >> id >> parent >> device >> root >> mountPoint >> options;
        while (fields >> field && field != "-") {
        }
        std::string type, source;
        fields >> type >> source;
        mountPoint = Unescape(mountPoint);
        // A bind mount of a part of another volume (a root other than "/") is not a volume.
        if (root == "/" && mountPoint != "/" && IsBrowsedType(type, Unescape(source)) &&
            !IsSystemPlace(mountPoint) && MountPointIsFolder(mountPoint)) {
            roots.insert(mountPoint);
        }
    }
    return {roots.begin(), roots.end()};
}

// The mounted volumes as last read, read again only after a mount or an unmount, which the
// kernel marks on an open mount table with a priority event. The main window asks for the
// drives half a dozen times as it comes up and as Start is pressed, and each reading has the
// kernel write out the whole table. A reading holds for the process and the mount namespace
// that made it: a child may have mounts of its own.
class MountTable {
public:
    std::vector<std::string> Volumes() {
        struct stat space {};
        if (::stat("/proc/self/ns/mnt", &space) != 0 || fd_ < 0 || ::getpid() != process_ ||
            space.st_ino != space_) {
            Open(space.st_ino);
        } else if (Changed()) {
            volumes_ = VolumesIn(ReadAll());
        }
        return volumes_;
    }

private:
    void Open(ino_t space) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        process_ = ::getpid();
        space_ = space;
        volumes_ = VolumesIn(ReadAll());
    }

    bool Changed() const {
        pollfd watch{fd_, POLLPRI, 0};
        return ::poll(&watch, 1, 0) != 0;
    }

    std::string ReadAll() const {
        std::string table;
        if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) {
            return table;
        }
        char buffer[16384];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return table;
            }
            table.append(buffer, static_cast<std::size_t>(got));
        }
    }

    int fd_ = -1;
    pid_t process_ = 0;
    ino_t space_ = 0;
    std::vector<std::string> volumes_;
};

std::vector<std::string> MountedVolumes() {
    static MountTable table;
    return table.Volumes();
}

}  // namespace

std::vector<std::string> Drives() {
    std::vector<std::string> roots = {"/"};
    const auto named = seams::Drives();
    const auto others = named.empty() ? MountedVolumes() : named;
    for (const auto& root : others) {
        if (root != "/") {
            roots.push_back(root);
        }
    }
    std::sort(roots.begin() + 1, roots.end());
    return roots;
}

std::string DriveOf(const std::string& path) {
    std::string best = "/";
    for (const auto& root : Drives()) {
        if (root.size() > best.size() && StartsWithFolder(path, root)) {
            best = root;
        }
    }
    return best;
}

void ChangeDrive(const std::string& drive) {
    const auto drives = Drives();
    if (std::find(drives.begin(), drives.end(), drive) == drives.end() ||
        !MountPointIsFolder(drive)) {
        Raise(err::DiskNotReady);
    }
    if (DriveOf(CurrentFolder()) == drive) {
        return;
    }
    ChangeFolder(drive);
}

}  // namespace platform
