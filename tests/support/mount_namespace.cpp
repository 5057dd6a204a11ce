/*
 * Runs test bodies in a forked child with its own mount namespace and makes loop-mounted ext4
 * images for them. MountExt4 takes the image's place from ImagePath, which chooses memory only
 * when both /dev/shm and the figure from AvailableMemory have room for it. Called from a body
 * given to InPrivateMountNamespace, its mounts go away with the child's namespace.
 */
#include "support/mount_namespace.h"

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testing_support {

namespace {

// MemAvailable of /proc/meminfo in bytes; 0 where it cannot be read.
std::int64_t AvailableMemory() {
    std::ifstream meminfo("/proc/meminfo");
    const std::string key = "MemAvailable:";
    for (std::string line; std::getline(meminfo, line);) {
        if (line.compare(0, key.size(), key) == 0) {
            // The file counts in kB, so 2048 there becomes 2097152 bytes; strtoll skips the blanks
            // before the number and stops at the unit.
            return std::strtoll(line.c_str() + key.size(), nullptr, 10) * 1024;
        }
    }
    return 0;
}

}  // namespace

int InPrivateMountNamespace(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // A new namespace can still pass mounts on to the host, so the tree is made private before
        // the body runs.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        return 99;
    }
    // A body that itself returned 100 would also come out as -1.
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

std::string ImagePath(const std::string& name, int megabytes) {
    const std::int64_t bytes = std::int64_t{megabytes} << 20;
    struct statvfs room {};
    if (::statvfs("/dev/shm", &room) == 0 &&
        static_cast<std::int64_t>(room.f_bavail * room.f_frsize) >= bytes &&
        AvailableMemory() >= bytes) {
        std::string path = "/dev/shm/pelbo-image-XXXXXX";
        const int fd = ::mkstemp(path.data());
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
    }
    return name;
}

bool MountExt4(const std::string& image, const std::string& point, int megabytes) {
    std::filesystem::create_directory(point);
    const std::string path = ImagePath(image, megabytes);
    const std::string command = "truncate -s " + std::to_string(megabytes) + "M '" + path +
                                "' && mkfs.ext4 -q -F -b 4096 '" + path +
                                "' >/dev/null 2>&1 && mount -o loop '" + path + "' '" + point +
                                "' >/dev/null 2>&1";
    const bool mounted = std::system(command.c_str()) == 0;
    ::unlink(path.c_str());
    return mounted;
}

}  // namespace testing_support
