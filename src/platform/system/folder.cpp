#include "platform/folder.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/errors.h"
#include "platform/faults.h"

namespace platform {

using faults::Step;

namespace {

// Closes a descriptor on the way out unless it was handed on.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd) : fd_(fd) {}
    ~OwnedDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// ENXIO: a FIFO without its other end or a device without a driver sits at that name.
[[noreturn]] void RaiseOpenFailure(int errnoValue, const std::string& name, Action action) {
    RaiseErrno(errnoValue == ENXIO ? EBUSY : errnoValue, name, action, errnoValue);
}

// A folder is refused as EISDIR would be; anything else but a regular file (a FIFO, a
// device) with the program's own number.
[[noreturn]] void RaiseNotRegular(const struct stat& info, const std::string& name, Action action) {
    if (S_ISDIR(info.st_mode)) {
        RaiseErrno(EISDIR, name, action);
    }
    Raise(err::PathFileAccess, name, action);
}

bool CannotRefuse(int errnoValue) {
    return errnoValue == EINVAL || errnoValue == ENOSYS || errnoValue == EOPNOTSUPP;
}

}  // namespace

Folder Folder::Current() {
    return Folder(AT_FDCWD);
}

Folder Folder::Open(const std::string& path) {
    faults::Check(Step::ChangeFolder);
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        RaiseErrno(errno == ENOENT ? ENOTDIR : errno, path, Action::OpenFolder, errno);
    }
    return Folder(fd);
}

Folder::Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, AT_FDCWD)) {}

Folder::~Folder() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

ByteReader Folder::OpenLocked(const std::string& name) const {
    faults::Check(Step::OpenRead);
    // Without blocking: a FIFO would otherwise wait for a writer.
    OwnedDescriptor fd(::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) {
        RaiseOpenFailure(errno, name, Action::Open);
    }
    faults::Check(Step::Length);
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        RaiseErrno(errno, name, Action::Open);
    }
    if (!S_ISREG(info.st_mode)) {
        RaiseNotRegular(info, name, Action::Open);
    }
    // The lock belongs to this open file, not to the name: it stays with the file through the
    // renames of a trim, and ends when the descriptor is closed or the process dies.
    faults::Check(Step::Lock);
    bool locked = true;
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EWOULDBLOCK) {
            Raise(err::FileAlreadyOpen, name, Action::Open);
        }
        locked = false;  // a file system without locks (ENOLCK and the like)
        break;
    }
    ByteReader reader(fd.Release(), name, info);
    reader.locked_ = locked;
    // Another run may have finished with the file and moved it to its backup name while this
    // one waited between opening and locking.
    if (!Leads(name, reader)) {
        Raise(err::FileAlreadyOpen, name, Action::Open);
    }
    return reader;
}

bool Folder::Leads(const std::string& name, const FileHandle& file) const {
    return Leads(name, file.Id());
}

bool Folder::Leads(const std::string& name, const FileId& id) const {
    struct stat info {};
    return ::fstatat(fd_, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode) &&
           FileId{info.st_dev, info.st_ino} == id;
}

TextWriter Folder::AppendLog(const std::string& name) const {
    faults::Check(Step::OpenAppend);
    OwnedDescriptor fd(::openat(
        fd_, name.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (fd.Get() < 0) {
        // ELOOP: a symbolic link, which someone else may have put there to lead elsewhere.
        if (errno == ELOOP) {
            Raise(err::PathFileAccess, name, Action::Open);
        }
        RaiseOpenFailure(errno, name, Action::Open);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        RaiseErrno(errno, name, Action::Open);
    }
    if (!S_ISREG(info.st_mode)) {
        RaiseNotRegular(info, name, Action::Open);
    }
    return TextWriter(fd.Release(), name, {info.st_dev, info.st_ino});
}

ByteWriter Folder::CreateHidden(const std::string& name, bool locked) const {
    faults::Check(Step::CreateWrite);
    // Readable by this user alone until it is complete and takes the old file's rights.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(fd_, name.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST) {
        if (!locked) {
            Raise(err::FileAlreadyOpen, name, Action::Create);
        }
        Delete(name);
        fd = ::openat(fd_, name.c_str(), flags, 0600);
    }
    if (fd < 0) {
        RaiseErrno(errno, name, Action::Create);
    }
    return ByteWriter(fd, name, fd_);
}

void Folder::Delete(const std::string& name) const {
    faults::Check(Step::Delete);
    if (::unlinkat(fd_, name.c_str(), 0) != 0) {
        RaiseErrno(errno, name, Action::Delete);
    }
}

Folder::Naming Folder::Link(const std::string& from, const std::string& to) const {
    // A planned failure is sorted like a real one, so a test can refuse hard links here.
    int error = faults::PlannedErrno(Step::Link);
    if (error == 0) {
        if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
            return Naming::Done;
        }
        error = errno;
    }
    switch (error) {
        case EEXIST:
            return Naming::Taken;
        case EPERM:  // no hard links here, or not for a file of another user
        case EOPNOTSUPP:
        case EMLINK:
        case ENOSYS:
            return Naming::Unsupported;
        default:
            RaiseErrno(error, from, Action::Link);
    }
}

Folder::Naming Folder::Move(const std::string& from, const std::string& to) const {
    faults::Check(Step::Rename);
    if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) {
        return Naming::Done;
    }
    if (errno == EEXIST) {
        return Naming::Taken;
    }
    if (!CannotRefuse(errno)) {
        RaiseErrno(errno, from, Action::Rename);
    }
    // The file system cannot refuse to replace in one step: a hard link at the new name
    // fails when the name is taken, and removing the old name completes the move.
    if (::linkat(fd_, from.c_str(), fd_, to.c_str(), 0) == 0) {
        if (::unlinkat(fd_, from.c_str(), 0) != 0) {
            const int error = errno;
            ::unlinkat(fd_, to.c_str(), 0);
            RaiseErrno(error, from, Action::Rename);
        }
        return Naming::Done;
    }
    if (errno == EEXIST) {
        return Naming::Taken;
    }
    if (errno == ENOENT) {
        RaiseErrno(errno, from, Action::Rename);
    }
    // No hard links either (FAT and the like): check, then rename. A file created at `to`
    // between the two calls would be replaced; such file systems offer nothing better.
    struct stat info {};
    if (::fstatat(fd_, to.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        return Naming::Taken;
    }
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) {
        RaiseErrno(errno, from, Action::Rename);
    }
    return Naming::Done;
}

void Folder::Rename(const std::string& from, const std::string& to) const {
    if (Move(from, to) == Naming::Taken) {
        Raise(err::FileExists);
    }
}

void Folder::Replace(const std::string& from, const std::string& to) const {
    faults::Check(Step::Rename);
    if (::renameat(fd_, from.c_str(), fd_, to.c_str()) != 0) {
        RaiseErrno(errno, from, Action::Rename);
    }
}

bool Folder::Exchange(const std::string& first, const std::string& second) const {
    int error = faults::PlannedErrno(Step::Rename);
    if (error == 0) {
        if (::renameat2(fd_, first.c_str(), fd_, second.c_str(), RENAME_EXCHANGE) == 0) {
            return true;
        }
        error = errno;
    }
    if (CannotRefuse(error)) {
        return false;
    }
    RaiseErrno(error, first, Action::Rename);
}

}  // namespace platform
