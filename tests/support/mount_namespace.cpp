#include "support/mount_namespace.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace testing_support {

int InPrivateMountNamespace(const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            ::_exit(100);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        return 99;
    }
    return WEXITSTATUS(status) == 100 ? -1 : WEXITSTATUS(status);
}

bool MountExt4(const std::string& image, const std::string& point, int megabytes) {
    std::filesystem::create_directory(point);
    const std::string command = "truncate -s " + std::to_string(megabytes) + "M '" + image +
                                "' && mkfs.ext4 -q -F -b 4096 '" + image +
                                "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + point +
                                "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

}  // namespace testing_support
