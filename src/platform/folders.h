#pragma once

#include <string>
#include <vector>

namespace platform {

// What a folder holds, sorted by name without regard to case; names starting with a dot are
// left out. A folder that cannot be read fails with its error number.

// Regular files, and symbolic links that lead to one.
std::vector<std::string> ListFiles(const std::string& folder);

// Folders, and symbolic links that lead to one.
std::vector<std::string> ListSubfolders(const std::string& folder);

// `folder` and `name` joined by one slash.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace platform
