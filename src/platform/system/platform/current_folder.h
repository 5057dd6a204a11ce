#pragma once

#include <string>

// The process's current folder, which names without a folder part resolve against.

namespace platform {

std::string CurrentFolder();
// Enters `path`, however long; a path that is not there, or no folder, fails with 76.
void ChangeFolder(const std::string& path);

}  // namespace platform
