/*
 * Turns a list of candidate library files into one entry function. The files are tried in order,
 * and the first that loads and has the symbol wins; if none does, one exception carries the reason
 * for each.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/program.h"

namespace platform {

ModuleEntry LoadModule(const std::vector<std::string>& files, const char* entry) {
    std::string reasons;
    for (const auto& file : files) {
        // With a slash in the path, dlopen opens that very file instead of searching the library
        // folders.
        const std::string path = file.starts_with('/') ? file : ProgramFolder() + "/" + file;
        if (::access(path.c_str(), F_OK) != 0) {
            reasons += "\n  " + path + ": not there";
            continue;
        }
        // Loaded for the rest of the process, which ends when the module's entry returns.
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            reasons += "\n  " + std::string(::dlerror());
            continue;
        }
        if (void* found = ::dlsym(module, entry)) {
            return reinterpret_cast<ModuleEntry>(found);
        }
        reasons += "\n  " + path + ": no " + entry;
    }
    throw std::runtime_error("cannot load the program's module:" + reasons);
}

}  // namespace platform
