/*
 * Reads a folder's entries and builds paths from them. Both public listings run the same private
 * pass, which differs only in the kind of entry it keeps. That pass filters while reading, then
 * sorts on case-folded keys and hands back the bare names, without the folder.
 */
#include "platform/folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QString>
#include <algorithm>
#include <cerrno>
#include <memory>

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
            // The entry itself does not settle the kind here, so the code below asks the file
            // system.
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

std::vector<std::string> List(const std::string& folder, mode_t kind) {
    std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
    if (!dir) {
        RaiseErrno(errno == ENOENT ? ENOTDIR : errno, folder);
    }
    struct Named {
        QString key;
        std::string name;
    };
    std::vector<Named> found;
    const int fd = ::dirfd(dir.get());
    errno = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (entry->d_name[0] != '.' && KindOf(fd, *entry) == kind) {
            found.push_back({QString::fromUtf8(entry->d_name).toCaseFolded(), entry->d_name});
        }
        // readdir returns null both at the end and on failure, so errno must be zero before each
        // call; a dangling link in KindOf would otherwise leave ENOENT behind and fail the whole
        // listing.
        errno = 0;
    }
    if (errno != 0) {
        RaiseErrno(errno, folder);
    }
    std::sort(found.begin(), found.end(), [](const Named& a, const Named& b) {
        const int byKey = a.key.compare(b.key);
        // Names equal but for case fall back to byte order, so "A.txt" comes before "a.txt" on
        // every run.
        return byKey != 0 ? byKey < 0 : a.name < b.name;
    });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& entry : found) {
        names.push_back(std::move(entry.name));
    }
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
    // Keeps the root from doubling its slash: "/" and "usr" give "/usr".
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

}  // namespace platform
