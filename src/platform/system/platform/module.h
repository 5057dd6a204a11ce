#pragma once

#include <string>
#include <vector>

namespace platform {

// The entry of a part of the program kept in a module of its own, a shared library installed
// with the program and loaded only when that part is wanted. `installed` hands on what the
// program knows about itself (see InstalledProgram): the module keeps a state of its own.
using ModuleEntry = int (*)(int argc, char** argv, bool installed);

// Loads the first of `files` that exists, a path relative to the program's folder or an
// absolute one, and finds `entry` in it. Throws std::runtime_error naming the files and the
// loader's reason when none can be loaded.
ModuleEntry LoadModule(const std::vector<std::string>& files, const char* entry);

}  // namespace platform
