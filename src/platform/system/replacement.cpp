#include "platform/replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <utility>

#include "hidden_mark.h"
#include "platform/errors.h"
#include "platform/faults.h"
#include "write_all.h"

namespace platform {

using faults::Step;

namespace {

// The folder part of a path: "." for a bare name.
std::string FolderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// A link is followed only where it belongs to this user or root and lies in a folder nobody
// else may change: a link someone else planted would have the file replaced wherever it leads.
bool TrustedLink(const std::string& path, const struct stat& link) {
    if (link.st_uid != ::geteuid() && link.st_uid != 0) {
        return false;
    }
    struct stat folder {};
    return ::stat(FolderPart(path).c_str(), &folder) == 0 && !OthersMayChange(folder);
}

// A symbolic link stays a link: the file it leads to is the one to replace, followed link by
// link while each is to be trusted; nothing when one is not. A link that leads nowhere is
// replaced as if it were a file.
std::optional<std::string> TrustedTarget(const std::string& name) {
    constexpr int kMostLinks = 40;  // as the kernel follows at most
    std::string path = name;
    for (int links = 0; links <= kMostLinks; ++links) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            return name;
        }
        if (!S_ISLNK(info.st_mode)) {
            return path;
        }
        if (!TrustedLink(path, info)) {
            return std::nullopt;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t size = ::readlink(path.c_str(), target.data(), target.size());
        if (size < 0) {
            return name;
        }
        target.resize(static_cast<std::size_t>(size));
        path = target.front() == '/' ? target : FolderPart(path) + "/" + target;
    }
    return std::nullopt;
}

constexpr std::size_t kNoiseLetters = 8;

// A hidden name beside `base` that no one else is likely to have taken. Where the kernel gives
// no random numbers, the letters spell out the process id and the attempt, so that a name
// found taken (a killed run's leftover under the same process id) is not tried again.
std::string TemporaryNameFor(const std::string& base, std::uint32_t attempt) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::uint64_t kRadix = sizeof kLetters - 1;
    unsigned char noise[kNoiseLetters] = {};
    std::string name = "." + base + ".";
    if (::getrandom(noise, sizeof noise, 0) == static_cast<ssize_t>(sizeof noise)) {
        for (const unsigned char byte : noise) {
            name += kLetters[byte % kRadix];
        }
        return name;
    }
    // Eight letters hold 47 bits: the 22 of a process id and 25 of the attempt.
    std::uint64_t value = (static_cast<std::uint64_t>(::getpid()) << 25) | (attempt & 0x1ffffffu);
    for (std::size_t i = 0; i < kNoiseLetters; ++i, value /= kRadix) {
        name += kLetters[value % kRadix];
    }
    return name;
}

// The folder of `path`; a missing folder fails as a missing path.
int OpenFolder(const std::string& folder, const std::string& path) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        RaiseErrno(errno, path);
    }
    return fd;
}

// An unnamed file in `folder` where the file system offers one, so that a process killed
// while writing leaves nothing behind; a hidden name created exclusively otherwise.
// Either way the file has the mark of the program's own, by which a leftover is known.
int CreateTemporary(int folder, const std::string& base, std::string& temporaryName) {
    const int fd = ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
        Mark(fd);
    }
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) {
        return fd;
    }
    for (std::uint32_t attempt = 0;; ++attempt) {
        temporaryName = TemporaryNameFor(base, attempt);
        const int named = ::openat(folder, temporaryName.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (named >= 0 || errno != EEXIST) {
            if (named < 0) {
                temporaryName.clear();
            } else {
                Mark(named);
            }
            return named;
        }
    }
}

// A process killed in the instant between naming its temporary file and the rename leaves the
// file behind. One with the program's mark that nobody has touched for a minute is such a
// leftover, never the file of another copy of the program at work, which exists under its
// name for a moment only; a file of someone else's under such a name has no mark and stays.
void RemoveLeftovers(int folder, const std::string& base) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return;
    }
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return;
    }
    const std::string prefix = "." + base + ".";
    const std::size_t length = prefix.size() + kNoiseLetters;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    while (const dirent* entry = ::readdir(entries)) {
        const std::string name = entry->d_name;
        struct stat info {};
        if (name.size() == length && name.compare(0, prefix.size(), prefix) == 0 &&
            ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && Marked(info) && now.tv_sec - info.st_mtim.tv_sec > 60) {
            ::unlinkat(folder, name.c_str(), 0);
        }
    }
    ::closedir(entries);
}

// Gives the unnamed file `fd` a hidden name in `folder`.
std::string LinkTemporary(int fd, int folder, const std::string& base) {
    const std::string viaProc = "/proc/self/fd/" + std::to_string(fd);
    for (std::uint32_t attempt = 0;; ++attempt) {
        std::string name = TemporaryNameFor(base, attempt);
        // Linking by descriptor needs a privilege; the /proc path does the same for anyone.
        if (::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             ::linkat(AT_FDCWD, viaProc.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            return name;
        }
        if (errno != EEXIST) {
            RaiseErrno(errno);
        }
    }
}

}  // namespace

bool OthersMayChange(const struct stat& folder) {
    if (folder.st_uid != ::geteuid() && folder.st_uid != 0) {
        return true;
    }
    return (folder.st_mode & S_IWOTH) != 0 ||
           ((folder.st_mode & S_IWGRP) != 0 && folder.st_gid != ::getegid());
}

bool OthersMayChange(const std::string& folder) {
    struct stat info {};
    return ::stat(folder.c_str(), &info) != 0 || OthersMayChange(info);
}

bool FollowsOnlyTrustedLinks(const std::string& name) {
    return TrustedTarget(name).has_value();
}

TextReplacement TextReplacement::Begin(const std::string& name) {
    faults::Check(Step::CreateText);
    const std::optional<std::string> target = TrustedTarget(name);
    if (!target) {
        Raise(err::PermissionDenied);
    }
    const std::string& path = *target;
    const auto slash = path.rfind('/');
    const std::string folderPath = FolderPart(path);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);

    const int folder = OpenFolder(folderPath, path);
    const auto fail = [&](int error) {
        ::close(folder);
        RaiseErrno(error, path);
    };
    struct stat old {};
    const bool replacing = ::fstatat(folder, base.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        ::close(folder);
        Raise(err::PathFileAccess);
    }
    // A file the user may not write stays as it is, though the folder would let it be replaced.
    if (replacing && S_ISREG(old.st_mode) &&
        ::faccessat(folder, base.c_str(), W_OK, AT_EACCESS) != 0) {
        fail(errno);
    }
    std::string temporaryName;
    const int fd = CreateTemporary(folder, base, temporaryName);
    if (fd < 0) {
        fail(errno);
    }
    TextReplacement replacement(folder, fd, base, std::move(temporaryName));
    if (replacing && S_ISREG(old.st_mode)) {
        // The new file is the old one's successor: its owner, group and permission bits.
        // Only root may give it away, and only a member of the group may set it; otherwise
        // it belongs to the user who writes it.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
            ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // neither is the user's to give: the file keeps the writer's owner and group
        }
        if (::fchmod(fd, old.st_mode & 0777u) != 0) {
            const int error = errno;
            replacement.Discard();
            RaiseErrno(error, path);
        }
    }
    return replacement;
}

TextReplacement::TextReplacement(int folder, int fd, std::string target, std::string temporaryName)
    : folder_(folder),
      fd_(fd),
      target_(std::move(target)),
      temporaryName_(std::move(temporaryName)) {}

TextReplacement::TextReplacement(TextReplacement&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      fd_(std::exchange(other.fd_, -1)),
      target_(std::move(other.target_)),
      temporaryName_(std::move(other.temporaryName_)),
      synced_(other.synced_) {
    other.temporaryName_.clear();
}

TextReplacement& TextReplacement::operator=(TextReplacement&& other) noexcept {
    if (this != &other) {
        Discard();
        folder_ = std::exchange(other.folder_, -1);
        fd_ = std::exchange(other.fd_, -1);
        target_ = std::move(other.target_);
        temporaryName_ = std::move(other.temporaryName_);
        other.temporaryName_.clear();
        synced_ = other.synced_;
    }
    return *this;
}

TextReplacement::~TextReplacement() {
    Discard();
}

void TextReplacement::Discard() noexcept {
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
    if (!temporaryName_.empty()) {
        ::unlinkat(folder_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
    if (folder_ >= 0) {
        ::close(std::exchange(folder_, -1));
    }
}

void TextReplacement::WriteLine(const std::string& line) {
    const std::string text = line + "\r\n";
    WriteAll(fd_, text.data(), text.size(), 0, true);
}

void TextReplacement::Commit() {
    // On the disk before the rename, so that after a power cut the name holds either file.
    if (!synced_) {
        faults::Check(Step::Close);
        if (::fdatasync(fd_) != 0 && errno != EINVAL) {
            RaiseErrno(errno);
        }
        synced_ = true;
    }
    if (temporaryName_.empty()) {
        temporaryName_ = LinkTemporary(fd_, folder_, target_);
    }
    faults::Check(Step::Rename);
    if (::renameat(folder_, temporaryName_.c_str(), folder_, target_.c_str()) != 0) {
        RaiseErrno(errno, target_);
    }
    temporaryName_.clear();
    // The rename itself reaches the disk with the folder; it is done whatever this reports.
    (void)::fsync(folder_);
    RemoveLeftovers(folder_, target_);
    Discard();
}

}  // namespace platform
