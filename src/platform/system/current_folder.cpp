/*
 * Reads and changes the process's working directory and reports failures as Error. Both functions
 * pass a fault check first, so a planned failure leaves the directory untouched.
 */
#include "platform/current_folder.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "path_descriptor.h"
#include "platform/errors.h"
#include "platform/faults.h"

namespace platform {

using faults::Step;

std::string CurrentFolder() {
    faults::Check(Step::CurrentFolder);
    std::vector<char> buffer(4096);
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            RaiseErrno(errno);
        }
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

void ChangeFolder(const std::string& path) {
    faults::Check(Step::ChangeFolder);
    if (::chdir(path.c_str()) == 0) {
        return;
    }
    if (errno != ENAMETOOLONG) {
        // ENOENT becomes ENOTDIR so that a missing target gives PathNotFound; ENOENT itself could
        // end as FileNotFound when the parent folder exists.
        RaiseErrno(errno == ENOENT ? ENOTDIR : errno, path);
    }
    // Too long for one call: entered through a descriptor opened a piece at a time.
    if (::fchdir(PathDescriptor::Open(path, false).Descriptor()) != 0) {
        RaiseErrno(errno, path);
    }
}

}  // namespace platform
