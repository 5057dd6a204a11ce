/*
 * Finds the user's home and configuration folders, and checks or creates paths. An environment
 * variable counts only if it holds an absolute path; otherwise the home folder comes from the user
 * database, or is "/" as a last resort.
 */
#include "platform/places.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/errors.h"

namespace platform {

namespace {

std::string AbsoluteFromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

}  // namespace

std::string HomeFolder() {
    std::string home = AbsoluteFromEnvironment("HOME");
    if (home.empty()) {
        if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir) {
            home = user->pw_dir;
        }
    }
    return home.empty() ? "/" : home;
}

std::string UserConfigFolder() {
    const std::string config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    if (!config.empty()) {
        return config;
    }
    const std::string home = HomeFolder();
    return (home == "/" ? "" : home) + "/.config";
}

bool MayCreateFilesIn(const std::string& folder) {
    struct stat info {};
    // Creating an entry needs both write and search permission, judged by AT_EACCESS for the
    // effective user.
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool NameExists(const std::string& name) {
    struct stat info {};
    // lstat does not follow links, so a dangling symbolic link counts as an existing name.
    return ::lstat(name.c_str(), &info) == 0;
}

void MakeFolders(const std::string& folder) {
    // Starting at offset 1 passes over a leading slash: "/a/b" makes "/a", then "/a/b" once end is
    // npos.
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            RaiseErrno(errno, part);
        }
        if (end == std::string::npos) {
            break;
        }
    }
}

}  // namespace platform
