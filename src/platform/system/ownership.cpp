#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"

namespace platform {

namespace {

// What the file system or this user's rights refuse is left out; the file is still whole.
// ENOSYS and ENOTSUP (EOPNOTSUPP, the same number here) are file systems without the step at
// all (FAT through FUSE has neither owners nor permission bits); EPERM is also a file system
// whose files have no owners of their own.
bool Refused(int errnoValue) {
    return errnoValue == EPERM || errnoValue == EACCES || errnoValue == ENOTSUP ||
           errnoValue == EINVAL || errnoValue == ENOSYS;
}

// The names of the extended attributes of `fd`, each ended by a zero byte.
std::vector<char> AttributeNames(int fd) {
    std::vector<char> names(1024);
    for (;;) {
        const ssize_t size = ::flistxattr(fd, names.data(), names.size());
        if (size >= 0) {
            names.resize(static_cast<std::size_t>(size));
            return names;
        }
        if (errno != ERANGE) {
            if (Refused(errno)) {
                return {};
            }
            RaiseErrno(errno);
        }
        names.resize(names.size() * 4);
    }
}

// Copies every extended attribute, so ACLs, capabilities and user attributes survive.
void CopyAttributes(int from, int to) {
    const std::vector<char> names = AttributeNames(from);
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size();) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0) {
            continue;  // gone since it was listed, or not readable by this user
        }
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(from, name, value.data(), value.size());
        if (got < 0) {
            continue;
        }
        if (::fsetxattr(to, name, value.data(), static_cast<std::size_t>(got), 0) != 0 &&
            !Refused(errno)) {
            RaiseErrno(errno);
        }
    }
}

}  // namespace

void ByteWriter::TakeOwnershipOf(const ByteReader& model) {
    const int fd = Descriptor();
    // Root gives the file its old owner; anyone else may only set a group they belong to.
    // Where that is refused the file belongs to whoever trimmed it. Mostly the new file has
    // them already (a user's own file, trimmed by that user), and a look costs less than a
    // change.
    struct stat now {};
    const bool looked = ::fstat(fd, &now) == 0;
    const bool giveAway = (!looked || now.st_uid != model.Owner()) && ::geteuid() == 0;
    if (giveAway || !looked || now.st_gid != model.Group()) {
        const auto owner = giveAway ? static_cast<uid_t>(model.Owner()) : static_cast<uid_t>(-1);
        if (::fchown(fd, owner, static_cast<gid_t>(model.Group())) != 0 && !Refused(errno)) {
            RaiseErrno(errno, Name(), Action::Attributes);
        }
    }
    OnSubject(Name(), Action::Attributes, [&] { CopyAttributes(model.Descriptor(), fd); });
    // Last, as a change of owner clears the set-ID bits and an ACL sets the group bits. Only
    // the 0777 bits: a set-user-ID bit on a file this process made could hand out its rights.
    // Refused, the file keeps the bits it was made with, open to this user alone.
    if (::fchmod(fd, static_cast<mode_t>(model.PermissionBits())) != 0 && !Refused(errno)) {
        RaiseErrno(errno, Name(), Action::Attributes);
    }
}

void ByteWriter::TakeTimesOf(const ByteReader& model) {
    struct stat old {};
    if (::fstat(model.Descriptor(), &old) != 0) {
        RaiseErrno(errno, model.Name(), Action::Attributes);
    }
    const struct timespec times[2] = {old.st_atim, old.st_mtim};
    if (::futimens(Descriptor(), times) != 0 && !Refused(errno)) {
        RaiseErrno(errno, Name(), Action::Attributes);
    }
}

}  // namespace platform
