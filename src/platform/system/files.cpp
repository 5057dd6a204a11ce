/*
 * Wraps file descriptors for reading and writing, at given offsets or as lines of text, and
 * reports failures as Error. A FileHandle owns its descriptor and a move hands it over, with -1
 * marking a handle that owns none. Reads, writes and lock requests interrupted by a signal are
 * repeated. Both writers send their bytes through WriteAll, which throws without a subject, and
 * wrap it in OnSubject to add the file's name.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"
#include "platform/faults.h"
#include "write_all.h"

namespace platform {

using faults::Step;

// Goes on after a short write: if the first call takes 4 of 10 bytes, the next one writes 6 at
// offset + 4. With append set, the offset plays no part and the descriptor decides where the bytes
// land.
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

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), name_(std::move(other.name_)), id_(other.id_) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this check, self-assignment would close the descriptor and then keep its dead
    // number.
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
    // The time is in nanoseconds: 2 s and 5 ns give 2'000'000'005. The seconds are widened to 64
    // bits before the multiplication.
    return {{info.st_dev, info.st_ino},
            info.st_size,
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// Never waits: LOCK_NB makes a lock held through another open of the file fail at once, raised as
// FileAlreadyOpen. False is not a conflict; it means that no lock could be had and the file is
// open without one.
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
    // Saved before the fault check, which may change errno. The descriptor is already given up
    // here, so a planned failure leaks nothing and a second Close returns at once.
    const int error = errno;
    faults::Check(Step::Close);
    if (result != 0 && error != EINTR) {
        RaiseErrno(error, name_, Action::Write);
    }
}

// st_blocks counts units of 512 bytes. A file of 10000 bytes with 16 blocks has only 8192 bytes
// allocated, so wholeAtOpen_ is false, as for a file with holes; with 24 blocks it is true.
ByteReader::ByteReader(int fd, std::string name, const struct stat& info)
    : FileHandle(fd, std::move(name), {info.st_dev, info.st_ino}),
      permissionBits_(info.st_mode & 0777u),
      lengthAtOpen_(info.st_size),
      modifiedAtOpen_(StateOf(info).modified),
      owner_(info.st_uid),
      group_(info.st_gid),
      wholeAtOpen_(info.st_blocks * 512 >= info.st_size),
      blockSize_(info.st_blksize > 0 ? info.st_blksize : 4096) {}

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

// May return fewer bytes than asked for, and returns 0 at the end of the file, so a caller that
// needs them all has to call again.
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

// The name is removed relative to folderFd_, which must still be open here. A failed removal is
// ignored.
void ByteWriter::Discard() noexcept {
    const std::string name = Name();
    try {
        Close();
    } catch (const Error&) {
        // Being thrown away, the content no longer matters.
    }
    ::unlinkat(folderFd_, name.c_str(), 0);
}

// A zero l_len reaches to the end of the file however far it grows, so lines appended later are
// covered too. F_OFD_SETLK requires the l_pid left at zero, and ties the lock to the open file,
// not to the process.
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

std::string TextReader::ReadLine(std::size_t maxLength) {
    // The extra byte leaves room for a "\r" before the newline. With a maxLength of 3, "abc\r\n"
    // comes back as "abc", while "abcde\n" is cut into "abcd" and then "e".
    const std::size_t cut = maxLength == std::string::npos ? maxLength : maxLength + 1;
    for (;;) {
        // Each byte is searched once, so a line without a break costs no more than its length.
        const auto newline = pending_.find('\n', searched_);
        searched_ = newline == std::string::npos ? pending_.size() : 0;
        const std::size_t known = newline == std::string::npos ? pending_.size() : newline;
        if (cut != std::string::npos && known > cut) {
            std::string line = pending_.substr(0, cut);
            pending_.erase(0, cut);
            // With no newline found, the rest has been searched already; otherwise the newline is
            // still in it and must be found again from the start.
            searched_ = newline == std::string::npos ? pending_.size() : 0;
            return line;
        }
        if (newline != std::string::npos || (atEnd_ && !pending_.empty())) {
            // Without a newline this is the last line of the file, and npos makes both substr and
            // erase take all that is left.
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
        // The loop goes round once more after the end, to hand out an unfinished last line before
        // PastEndOfFile is raised.
        if (got == 0) {
            atEnd_ = true;
        }
        pending_.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace platform
