#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "path_descriptor.h"
#include "platform/errors.h"

namespace platform {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const noexcept { ::closedir(dir); }
};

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
    const int folderFd = PathDescriptor::Open(folder, true).Release();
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

bool LeadsToFolder(const std::string& path) {
    try {
        PathDescriptor::Open(path, false);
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
        folderFd = PathDescriptor::Open(folder, false).Release();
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

}  // namespace platform
