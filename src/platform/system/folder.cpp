#include "platform/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "hidden_mark.h"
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

// A new file takes the folder's default ACL, which may let others read what is written into
// it: the file is left with its owner's rights alone until it takes the old file's. True when
// it has no ACL (also where the file system has none).
bool DropInheritedAccess(int fd) {
    return ::fremovexattr(fd, "system.posix_acl_access") == 0 || errno == ENODATA ||
           errno == ENOTSUP;
}

// Gives the unnamed file `fd` the name `name` in `folder`; false with errno otherwise. By its
// descriptor where the kernel lets this process (a privilege on older kernels, which answer
// ENOENT): a fifth less time than the /proc path, which does the same for anyone.
bool LinkUnnamed(int fd, int folder, const std::string& name) {
    if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0) {
        return true;
    }
    if (errno == EEXIST) {
        return false;
    }
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, viaProc.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Creates `name` in `folder` for writing, readable by this user alone and marked; -1 with
// errno (EEXIST when the name is taken) otherwise. Where the file system has unnamed files the
// file gets its name only once marked, so a kill never leaves it unmarked under that name.
int CreateMarked(int folder, const std::string& name) {
    const int unnamed = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        if (!DropInheritedAccess(unnamed)) {
            const int error = errno;
            ::close(unnamed);
            errno = error;
            return -1;
        }
        if (Mark(unnamed) && LinkUnnamed(unnamed, folder, name)) {
            return unnamed;
        }
        const int error = errno;
        ::close(unnamed);
        if (error == EEXIST) {
            errno = error;
            return -1;
        }
        // No /proc, no hard links or no such times here: a named file, marked where it may be.
    }
    const int fd =
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        if (!DropInheritedAccess(fd)) {
            const int error = errno;
            ::close(fd);
            ::unlinkat(folder, name.c_str(), 0);
            errno = error;
            return -1;
        }
        Mark(fd);
    }
    return fd;
}

bool CannotRefuse(int errnoValue) {
    return errnoValue == EINVAL || errnoValue == ENOSYS || errnoValue == EOPNOTSUPP;
}

// Opens `name` to append to it, creating it when missing; `created` tells which. -1 with errno
// on failure.
int OpenOrCreate(int folderFd, const std::string& name, bool& created) {
    const int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    for (;;) {
        int fd = ::openat(folderFd, name.c_str(), flags);
        if (fd >= 0 || errno != ENOENT) {
            created = false;
            return fd;
        }
        fd = ::openat(folderFd, name.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 || errno != EEXIST) {
            created = fd >= 0;
            return fd;
        }
        // Someone else created it in between: open theirs.
    }
}

struct ListingCloser {
    void operator()(DIR* listing) const noexcept { ::closedir(listing); }
};
using Listing = std::unique_ptr<DIR, ListingCloser>;

// The entries of the folder `name` in `parent`, not through a link; nothing where it cannot be
// read.
Listing OpenListing(int parent, const char* name) {
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    Listing listing(::fdopendir(fd));
    if (!listing) {
        ::close(fd);
    }
    return listing;
}

// Whether `info` is a folder of this user's that no one else may enter or change, as the
// program makes its own.
bool OwnFolder(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 07777) == 0700;
}

// Removes the folder `name` in `parent` that a killed run left, with the names the program
// leaves in one: its marked new files, and second names of old files (whose backups hold them
// under their own names), and with `depth` above 0, folders of its own in it, cleared alike.
// True when no such folder is there any more; a folder of someone else's, or one that holds
// anything else, stays.
bool ClearLeftoverFolder(int parent, const std::string& name, int depth) {
    struct stat info {};
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (!OwnFolder(info)) {
        return false;
    }
    const Listing listing = OpenListing(parent, name.c_str());
    if (!listing) {
        return false;
    }
    const int fd = ::dirfd(listing.get());
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view entryName = entry->d_name;
        struct stat file {};
        if (entryName == "." || entryName == ".." ||
            ::fstatat(fd, entry->d_name, &file, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISREG(file.st_mode) && (Marked(file) || file.st_nlink > 1)) {
            ::unlinkat(fd, entry->d_name, 0);
        } else if (depth > 0 && S_ISDIR(file.st_mode)) {
            ClearLeftoverFolder(fd, entry->d_name, depth - 1);
        }
    }
    return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0;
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
    ByteReader reader(fd.Release(), name, info);
    // The lock belongs to this open file, not to the name: it stays with the file through the
    // renames of a trim, and ends when the descriptor is closed or the process dies.
    reader.locked_ = reader.Lock();
    // Another run may have finished with the file and moved it to its backup name while this
    // one waited between opening and locking.
    if (!Leads(name, reader)) {
        Raise(err::FileAlreadyOpen, name, Action::Open);
    }
    return reader;
}

TextReader Folder::OpenText(const std::string& name) const {
    faults::Check(Step::OpenTextRead);
    OwnedDescriptor fd(::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.Get() < 0) {
        // ENXIO: a FIFO without a reader or a device without a driver sits at that name.
        RaiseErrno(errno == ENXIO ? EBUSY : errno, name);
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) {
        RaiseErrno(errno, name);
    }
    if (!S_ISREG(info.st_mode)) {
        Raise(err::PathFileAccess);
    }
    return TextReader(fd.Release(), name);
}

std::int64_t Folder::Length(const std::string& name) const {
    faults::Check(Step::Length);
    struct stat info {};
    if (::fstatat(fd_, name.c_str(), &info, 0) != 0) {
        RaiseErrno(errno, name);
    }
    return info.st_size;
}

bool Folder::Leads(const std::string& name, const FileHandle& file) const {
    return Leads(name, file.Id());
}

bool Folder::Leads(const std::string& name, const FileId& id) const {
    struct stat info {};
    return ::fstatat(fd_, name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode) &&
           FileId{info.st_dev, info.st_ino} == id;
}

bool Folder::LeadsNow(const std::string& name, const FileHandle& file) const {
    if (!Leads(name, file)) {
        return false;
    }
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return errno != ENOENT;  // refused to this user, say: the look above stands
    }
    struct stat info {};
    const bool same = ::fstat(fd, &info) == 0 && FileId{info.st_dev, info.st_ino} == file.Id();
    ::close(fd);
    return same;
}

std::optional<FileState> Folder::StateOf(const std::string& name) const {
    struct stat info {};
    if (::fstatat(fd_, name.c_str(), &info, 0) != 0) {
        return std::nullopt;
    }
    return platform::StateOf(info);
}

std::optional<std::int64_t> Folder::FileSystemType() const {
    struct statfs info {};
    const int fd = fd_ == AT_FDCWD ? ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : fd_;
    const bool known = fd >= 0 && ::fstatfs(fd, &info) == 0;
    if (fd_ == AT_FDCWD && fd >= 0) {
        ::close(fd);
    }
    if (!known) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(info.f_type);
}

bool Folder::OnLocalFileSystem() const {
    switch (FileSystemType().value_or(0)) {
        case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case F2FS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

bool Folder::FoldersChangeAtOnce() const {
    switch (FileSystemType().value_or(0)) {
        case EXT4_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

bool Folder::EarlyLooksSpareLinks() const {
    return FileSystemType() == EXT4_SUPER_MAGIC;
}

// A log is this folder's own, to be written by whoever runs the program here: not a second
// name of a file elsewhere (a hard link someone who may write the folder made, to have lines
// appended to a file of another user), and in a sticky folder that others may write (as /tmp)
// not a file of a third user, as the kernel's own rule for such folders has it. Its backup may
// be its second name, where a trim of the log itself was cut short.
bool Folder::LogOfThisFolder(const std::string& name, const struct stat& log) const {
    if (log.st_nlink > 1) {
        struct stat backup {};
        const std::string backupName = name + ".bak";
        if (log.st_nlink > 2 ||
            ::fstatat(fd_, backupName.c_str(), &backup, AT_SYMLINK_NOFOLLOW) != 0 ||
            backup.st_dev != log.st_dev || backup.st_ino != log.st_ino) {
            return false;
        }
    }
    struct stat folder {};
    if (log.st_uid == ::geteuid() || ::fstatat(fd_, ".", &folder, 0) != 0) {
        return true;
    }
    const bool sharedSticky =
        (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return !sharedSticky || log.st_uid == folder.st_uid;
}

TextWriter Folder::AppendLog(const std::string& name) const {
    faults::Check(Step::OpenAppend);
    bool created = false;
    OwnedDescriptor fd(OpenOrCreate(fd_, name, created));
    if (fd.Get() < 0) {
        // ELOOP: a symbolic link, which someone else may have put there to lead elsewhere. In a
        // sticky folder the kernel refuses another user's link with EACCES before it looks.
        struct stat link {};
        if (errno == ELOOP ||
            (errno == EACCES && ::fstatat(fd_, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(link.st_mode))) {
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
    if (!LogOfThisFolder(name, info)) {
        Raise(err::PathFileAccess, name, Action::Open);
    }
    TextWriter log(fd.Release(), name, {info.st_dev, info.st_ino});
    log.createdHere_ = created;
    return log;
}

void Folder::RemoveIfUnwritten(const TextWriter& log) const noexcept {
    struct stat info {};
    if (log.createdHere_ && ::fstat(log.Descriptor(), &info) == 0 && info.st_size == 0 &&
        Leads(log.Name(), log)) {
        ::unlinkat(fd_, log.Name().c_str(), 0);
    }
}

std::optional<ByteWriter> Folder::CreateHidden(const std::string& name,
                                               const std::string& backupName, bool mayClear) const {
    faults::Check(Step::CreateWrite);
    int fd = CreateMarked(fd_, name);
    if (fd < 0 && errno == EEXIST) {
        if (!mayClear || !IsLeftover(name, backupName)) {
            return std::nullopt;
        }
        Delete(name);
        fd = CreateMarked(fd_, name);
        if (fd < 0 && errno == EEXIST) {
            return std::nullopt;
        }
    }
    if (fd < 0) {
        RaiseErrno(errno, name, Action::Create);
    }
    return ByteWriter(fd, name, fd_);
}

bool Folder::IsLeftover(const std::string& name, const std::string& backupName) const {
    struct stat info {};
    if (::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    if (S_ISREG(info.st_mode) && Marked(info)) {
        return true;
    }
    struct stat backup {};
    return ::fstatat(fd_, backupName.c_str(), &backup, AT_SYMLINK_NOFOLLOW) == 0 &&
           backup.st_dev == info.st_dev && backup.st_ino == info.st_ino;
}

std::optional<std::unordered_set<std::string>> Folder::DottedNames(std::size_t most) const {
    const Listing listing = OpenListing(fd_, ".");
    if (!listing) {
        return std::nullopt;
    }
    std::unordered_set<std::string> names;
    std::size_t count = 0;
    errno = 0;
    while (const dirent* entry = ::readdir(listing.get())) {
        if (++count > most) {
            return std::nullopt;
        }
        if (entry->d_name[0] == '.') {
            names.insert(entry->d_name);
        }
        errno = 0;
    }
    if (errno != 0) {
        return std::nullopt;
    }
    return names;
}

bool Folder::Has(const std::string& name) const {
    struct stat info {};
    return ::fstatat(fd_, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

void Folder::Unmark(const std::string& name) const noexcept {
    const timespec times[2] = {{0, UTIME_NOW}, {0, UTIME_OMIT}};
    (void)::utimensat(fd_, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

std::optional<Folder> Folder::MakeOwnFolder(const std::string& name) const {
    // A run's own folder holds at most one more level of folders of its own.
    if (!ClearLeftoverFolder(fd_, name, 1) || ::mkdirat(fd_, name.c_str(), 0700) != 0) {
        return std::nullopt;
    }
    Folder own(::openat(fd_, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (own.fd_ < 0 || ::fstat(own.fd_, &info) != 0 || !OwnFolder(info)) {
        RemoveFolder(name);
        return std::nullopt;
    }
    return own;
}

void Folder::RemoveFolder(const std::string& name) const noexcept {
    (void)::unlinkat(fd_, name.c_str(), AT_REMOVEDIR);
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
    return Move(*this, from, to);
}

Folder::Naming Folder::Move(const Folder& fromFolder, const std::string& from,
                            const std::string& to) const {
    const int source = fromFolder.fd_;
    faults::Check(Step::Rename);
    if (::renameat2(source, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) {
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
    if (::linkat(source, from.c_str(), fd_, to.c_str(), 0) == 0) {
        if (::unlinkat(source, from.c_str(), 0) != 0) {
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
    if (::renameat(source, from.c_str(), fd_, to.c_str()) != 0) {
        RaiseErrno(errno, from, Action::Rename);
    }
    return Naming::Done;
}

void Folder::Replace(const std::string& from, const std::string& to) const {
    Replace(*this, from, to);
}

void Folder::Replace(const Folder& fromFolder, const std::string& from,
                     const std::string& to) const {
    faults::Check(Step::Rename);
    if (::renameat(fromFolder.fd_, from.c_str(), fd_, to.c_str()) != 0) {
        RaiseErrno(errno, from, Action::Rename);
    }
}

bool Folder::Exchange(const std::string& first, const std::string& second) const {
    return Exchange(*this, first, second);
}

bool Folder::Exchange(const Folder& firstFolder, const std::string& first,
                      const std::string& second) const {
    int error = faults::PlannedErrno(Step::Rename);
    if (error == 0) {
        if (::renameat2(firstFolder.fd_, first.c_str(), fd_, second.c_str(), RENAME_EXCHANGE) ==
            0) {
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
