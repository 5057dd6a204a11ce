/*
 * Opens a folder by its path and holds the descriptor until it is released or the holder is
 * destroyed. A path that fits in one system call is opened directly, and a longer one is walked
 * piece by piece. The helpers report failure as -1 with errno set, which Open turns into an
 * exception.
 */
#include "path_descriptor.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"

namespace platform {

namespace {

int OpenFolderAt(int at, const std::string& path, bool forReading) {
    const int flags = (forReading ? O_RDONLY : O_PATH) | O_DIRECTORY | O_CLOEXEC;
    return ::openat(at, path.c_str(), flags);
}

// Opens a path too long for one call: pieces of it that fit, each ended at a slash, are
// opened in turn relative to the one before.
int OpenLongPath(const std::string& path, bool forReading) {
    std::size_t start = path.find_first_not_of('/');
    if (start == std::string::npos) {
        return OpenFolderAt(AT_FDCWD, "/", forReading);  // nothing but slashes
    }
    int at = AT_FDCWD;
    if (path[0] == '/') {
        at = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (at < 0) {
            return -1;
        }
    }
    while (start != std::string::npos) {
        std::size_t end = path.size();
        // The terminating zero counts towards PATH_MAX, so a piece may have PATH_MAX - 1 bytes at
        // most. With 4096 and start at 1, the search for a slash goes back from offset 4096,
        // giving at most 4095 bytes.
        if (end - start >= PATH_MAX) {
            end = path.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start) {
                end = start + PATH_MAX;  // one name longer than any the system allows
            }
        }
        // Skipping repeated slashes keeps the next piece relative; openat ignores its folder
        // descriptor for a path that starts with a slash.
        const std::size_t next = path.find_first_not_of('/', end);
        const bool last = next == std::string::npos;
        // Folders on the way are opened with O_PATH, so they need no read permission.
        const int fd = OpenFolderAt(at, path.substr(start, end - start), last && forReading);
        // Saved because close may overwrite errno.
        const int error = errno;
        if (at != AT_FDCWD) {
            ::close(at);
        }
        if (fd < 0) {
            errno = error;
            return -1;
        }
        at = fd;
        start = next;
    }
    return at;
}

}  // namespace

void RaiseFolderErrno(int error, const std::string& path) {
    RaiseErrno(error == ENOENT ? ENOTDIR : error, path);
}

PathDescriptor PathDescriptor::Open(const std::string& path, bool forReading) {
    if (path.empty()) {
        RaiseFolderErrno(ENOENT, path);
    }
    const int fd = path.size() < PATH_MAX ? OpenFolderAt(AT_FDCWD, path, forReading)
                                          : OpenLongPath(path, forReading);
    if (fd < 0) {
        RaiseFolderErrno(errno, path);
    }
    return PathDescriptor(fd);
}

PathDescriptor::PathDescriptor(PathDescriptor&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

PathDescriptor& PathDescriptor::operator=(PathDescriptor&& other) noexcept {
    // Without this check, a move to itself would close the descriptor the object goes on holding.
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

PathDescriptor::~PathDescriptor() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int PathDescriptor::Release() {
    return std::exchange(fd_, -1);
}

}  // namespace platform
