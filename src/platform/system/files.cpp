#include "platform/files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/folder.h"
#include "platform/folders.h"
#include "write_all.h"

namespace platform {

using faults::Step;

namespace {

// Opens without blocking (a FIFO would otherwise wait for its other end) and keeps the
// descriptor only when it names a regular file.
int OpenRegular(const std::string& name, int flags, mode_t mode, struct stat& info) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd < 0) {
        // ENXIO: a FIFO without a reader or a device without a driver sits at that name.
        RaiseErrno(errno == ENXIO ? EBUSY : errno, name);
    }
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        RaiseErrno(error, name);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        Raise(err::PathFileAccess);
    }
    return fd;
}

int OpenRegular(const std::string& name, int flags, mode_t mode = 0) {
    struct stat info {};
    return OpenRegular(name, flags, mode, info);
}

}  // namespace

void WriteAll(int fd, const char* data, std::size_t count, std::int64_t offset, bool append) {
    while (count > 0) {
        faults::Check(Step::Write);
        const ssize_t written = append ? ::write(fd, data, count)
                                       : ::pwrite(fd, data, count, static_cast<off_t>(offset));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            RaiseErrno(errno);
        }
        data += written;
        count -= static_cast<std::size_t>(written);
        offset += written;
    }
}

std::string CurrentFolder() {
    faults::Check(Step::CurrentFolder);
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            RaiseErrno(errno);
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

void ChangeFolder(const std::string& path) {
    faults::Check(Step::ChangeFolder);
    if (::chdir(path.c_str()) == 0) {
        return;
    }
    if (errno != ENAMETOOLONG) {
        RaiseErrno(errno == ENOENT ? ENOTDIR : errno, path);
    }
    // Too long for one call: entered through a descriptor opened a piece at a time.
    if (::fchdir(FolderHandle::Open(path, false).Descriptor()) != 0) {
        RaiseErrno(errno, path);
    }
}

std::int64_t FileLength(const std::string& name) {
    faults::Check(Step::Length);
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
        RaiseErrno(errno, name);
    }
    return info.st_size;
}

void DeleteFile(const std::string& name) {
    faults::Check(Step::Delete);
    if (::unlink(name.c_str()) != 0) {
        RaiseErrno(errno, name);
    }
}

void RenameFile(const std::string& from, const std::string& to) {
    Folder::Current().Rename(from, to);
}

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)), id_(other.id_) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        name_ = std::move(other.name_);
        id_ = other.id_;
    }
    return *this;
}

FileHandle::~FileHandle() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

FileState StateOf(const struct stat& info) {
    return {{info.st_dev, info.st_ino},
            info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

bool FileHandle::Lock() const {
    faults::Check(Step::Lock);
    for (;;) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno == EWOULDBLOCK) {
            Raise(err::FileAlreadyOpen, Name(), Action::Open);
        }
        if (errno != EINTR) {
            return false;  // ENOLCK, EOPNOTSUPP and the like: a file system without locks
        }
    }
}

void FileHandle::Close() {
    if (fd_ < 0) {
        return;
    }
    // The descriptor is gone after close() even when it reports an error.
    const int result = ::close(std::exchange(fd_, -1));
    const int error = errno;
    faults::Check(Step::Close);
    if (result != 0 && error != EINTR) {
        RaiseErrno(error, name_, Action::Write);
    }
}

ByteReader::ByteReader(int fd, std::string name, const struct stat& info)
    : FileHandle(fd, std::move(name), {info.st_dev, info.st_ino}),
      permissionBits_(info.st_mode & 0777u),
      lengthAtOpen_(info.st_size),
      modifiedAtOpen_(StateOf(info).modified),
      owner_(info.st_uid),
      group_(info.st_gid),
      wholeAtOpen_(info.st_blocks * 512 >= info.st_size),
      blockSize_(info.st_blksize > 0 ? info.st_blksize : 4096) {}

ByteReader ByteReader::Open(const std::string& name) {
    faults::Check(Step::OpenRead);
    struct stat info {};
    const int fd = OpenRegular(name, O_RDONLY, 0, info);
    return ByteReader(fd, name, info);
}

std::int64_t ByteReader::Length() const {
    struct stat info {};
    if (::fstat(Descriptor(), &info) != 0) {
        RaiseErrno(errno);
    }
    return info.st_size;
}

FileState ByteReader::StateNow() const {
    struct stat info {};
    if (::fstat(Descriptor(), &info) != 0) {
        RaiseErrno(errno);
    }
    return StateOf(info);
}

std::size_t ByteReader::ReadAt(void* buffer, std::size_t count, std::int64_t offset) {
    for (;;) {
        faults::Check(Step::Read);
        const ssize_t got = ::pread(Descriptor(), buffer, count, static_cast<off_t>(offset));
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            RaiseErrno(errno, Name(), Action::Read);
        }
    }
}

ByteWriter ByteWriter::CreateNew(const std::string& name, unsigned permissionBits) {
    faults::Check(Step::CreateWrite);
    // Only the 0777 bits: a set-user-ID bit copied onto a file this process owns could hand
    // its rights to whoever may run the file.
    const auto mode = static_cast<mode_t>(permissionBits & 0777u);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        RaiseErrno(errno, name);
    }
    ByteWriter writer(fd, name);
    // open() applied the umask; the new file keeps exactly the bits of the old one.
    if (::fchmod(fd, mode) != 0) {
        const int error = errno;
        writer.Discard();
        RaiseErrno(error, name);
    }
    return writer;
}

void ByteWriter::WriteAt(const void* buffer, std::size_t count, std::int64_t offset) {
    OnSubject(Name(), Action::Write, [&] {
        WriteAll(Descriptor(), static_cast<const char*>(buffer), count, offset, false);
    });
}

void ByteWriter::SetLength(std::int64_t length) {
    faults::Check(Step::Write);
    if (::ftruncate(Descriptor(), static_cast<off_t>(length)) != 0) {
        RaiseErrno(errno, Name(), Action::Write);
    }
}

FileId ByteWriter::CurrentId() const {
    struct stat info {};
    if (::fstat(Descriptor(), &info) != 0) {
        RaiseErrno(errno, Name());
    }
    return {info.st_dev, info.st_ino};
}

void ByteWriter::Discard() noexcept {
    const std::string name = Name();
    try {
        Close();
    } catch (const Error&) {
        // Being thrown away, the content no longer matters.
    }
    ::unlinkat(folderFd_, name.c_str(), 0);
}

TextWriter TextWriter::Append(const std::string& name) {
    faults::Check(Step::OpenAppend);
    return TextWriter(OpenRegular(name, O_WRONLY | O_APPEND | O_CREAT, 0666), name);
}

TextWriter TextWriter::Create(const std::string& name) {
    faults::Check(Step::CreateText);
    return TextWriter(OpenRegular(name, O_WRONLY | O_TRUNC | O_CREAT, 0666), name);
}

bool TextWriter::LockAsRunLog() const {
    faults::Check(Step::Lock);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(Descriptor(), F_OFD_SETLK, &whole) == 0) {
            return true;
        }
        if (errno == EAGAIN || errno == EACCES) {
            Raise(err::FileAlreadyOpen);
        }
        if (errno != EINTR) {
            return false;  // ENOLCK, EOPNOTSUPP and the like: a file system without locks
        }
    }
}

void TextWriter::WriteLine(const std::string& line) {
    // One write per line, so that appended lines of two writers never interleave.
    const std::string text = line + "\r\n";
    OnSubject(Name(), Action::Write,
              [&] { WriteAll(Descriptor(), text.data(), text.size(), 0, true); });
}

TextReader TextReader::Open(const std::string& name) {
    faults::Check(Step::OpenTextRead);
    return TextReader(OpenRegular(name, O_RDONLY), name);
}

std::string TextReader::ReadLine(std::size_t maxLength) {
    const std::size_t cut = maxLength == std::string::npos ? maxLength : maxLength + 1;
    for (;;) {
        // Each byte is searched once, so a line without a break costs no more than its length.
        const auto newline = pending_.find('\n', searched_);
        searched_ = newline == std::string::npos ? pending_.size() : 0;
        const std::size_t known = newline == std::string::npos ? pending_.size() : newline;
        if (cut != std::string::npos && known > cut) {
            std::string line = pending_.substr(0, cut);
            pending_.erase(0, cut);
            searched_ = newline == std::string::npos ? pending_.size() : 0;
            return line;
        }
        if (newline != std::string::npos || (atEnd_ && !pending_.empty())) {
            std::string line = pending_.substr(0, newline);
            pending_.erase(0, newline == std::string::npos ? newline : newline + 1);
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            return line;
        }
        if (atEnd_) {
            Raise(err::PastEndOfFile);
        }
        char chunk[4096];
        faults::Check(Step::Read);
        const ssize_t got = ::read(Descriptor(), chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            RaiseErrno(errno);
        }
        if (got == 0) {
            atEnd_ = true;
        }
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace platform
