#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

#include "platform/errors.h"

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

// A folder that is not there is a path not found, as for any folder the program enters.
[[noreturn]] void RaiseFolderErrno(int error, const std::string& path) {
    RaiseErrno(error == ENOENT ? ENOTDIR : error, path);
}

// The kind of an entry, following a symbolic link; 0 for a link that leads nowhere.
mode_t KindOf(int folderFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_REG:
            return S_IFREG;
        case DT_DIR:
            return S_IFDIR;
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        default:
            return S_IFIFO;  // any other kind of entry, neither file nor folder
    }
    struct stat info {};
    if (::fstatat(folderFd, entry.d_name, &info, 0) != 0) {
        return 0;
    }
    return info.st_mode & S_IFMT;
}

// Qt's QDir lists a folder as text: a name that is not UTF-8 would not come back as its
// bytes, and the program acts on the bytes. So the folder is read here.
std::vector<std::string> List(const std::string& folder, mode_t kind) {
    const int folderFd = FolderHandle::Open(folder, true).Release();
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(folderFd));
    if (!dir) {
        const int error = errno;
        ::close(folderFd);
        RaiseFolderErrno(error, folder);
    }
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.' && KindOf(folderFd, *entry) == kind) {
            names.emplace_back(entry->d_name);
        }
        errno = 0;
    }
    if (errno != 0) {
        RaiseFolderErrno(errno, folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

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
        if (end - start >= PATH_MAX) {
            end = path.rfind('/', start + PATH_MAX - 1);
            if (end == std::string::npos || end <= start) {
                end = start + PATH_MAX;  // one name longer than any the system allows
            }
        }
        const std::size_t next = path.find_first_not_of('/', end);
        const bool last = next == std::string::npos;
        const int fd = OpenFolderAt(at, path.substr(start, end - start), last && forReading);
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

std::vector<std::string> ListFiles(const std::string& folder) {
    return List(folder, S_IFREG);
}

std::vector<std::string> ListSubfolders(const std::string& folder) {
    return List(folder, S_IFDIR);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

bool IsFolder(const std::string& path) {
    try {
        FolderHandle::Open(path, false);
        return true;
    } catch (const Error&) {
        return false;
    }
}

std::int64_t ListedLength(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 ? info.st_size : 0;
}

std::vector<std::optional<FileState>> ListedStates(const std::string& folder,
                                                   const std::vector<std::string>& names) {
    std::vector<std::optional<FileState>> states(names.size());
    int folderFd = -1;
    try {
        folderFd = FolderHandle::Open(folder, false).Release();
    } catch (const Error&) {
        return states;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        struct stat info {};
        if (::fstatat(folderFd, names[i].c_str(), &info, 0) == 0) {
            states[i] = StateOf(info);
        }
    }
    ::close(folderFd);
    return states;
}

FolderHandle FolderHandle::Open(const std::string& path, bool forReading) {
    if (path.empty()) {
        RaiseFolderErrno(ENOENT, path);
    }
    const int fd = path.size() < PATH_MAX ? OpenFolderAt(AT_FDCWD, path, forReading)
                                          : OpenLongPath(path, forReading);
    if (fd < 0) {
        RaiseFolderErrno(errno, path);
    }
    return FolderHandle(fd);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

int FolderHandle::Release() {
    return std::exchange(fd_, -1);
}

}  // namespace platform
