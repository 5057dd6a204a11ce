#include "platform/file_ends.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/errors.h"
#include "platform/folder.h"

namespace platform {

namespace {

// Reads `count` bytes at `offset`, fewer where the file has shrunk meanwhile.
std::string ReadAt(int fd, std::int64_t offset, std::size_t count, const std::string& path) {
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, bytes.data() + done, count - done,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            RaiseErrno(errno, path, Action::Read);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() { ::close(fd_); }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

FileEnds Folder::ReadEnds(const std::string& name, std::size_t each) const {
    // Without O_NONBLOCK the open of a FIFO would wait for a writer, and that of some devices
    // for a medium; the type is checked before any read.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::openat(fd_, name.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) {
        fd = ::openat(fd_, name.c_str(), flags);  // O_NOATIME is only for the file's owner
    }
    if (fd < 0) {
        RaiseErrno(errno, name, Action::Open);
    }
    const OpenFile file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        RaiseErrno(errno, name, Action::Read);
    }
    if (!S_ISREG(info.st_mode)) {
        Raise(err::PathFileAccess, name, Action::Read);
    }
    FileEnds ends;
    ends.length = info.st_size;
    const auto length = static_cast<std::uint64_t>(info.st_size);
    ends.head =
        ReadAt(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(length, each)), name);
    const auto headEnd = static_cast<std::int64_t>(ends.head.size());
    ends.tailOffset =
        std::max<std::int64_t>(headEnd, ends.length - static_cast<std::int64_t>(each));
    if (ends.tailOffset < ends.length) {
        ends.tail = ReadAt(fd, ends.tailOffset,
                           static_cast<std::size_t>(ends.length - ends.tailOffset), name);
    }
    return ends;
}

}  // namespace platform
