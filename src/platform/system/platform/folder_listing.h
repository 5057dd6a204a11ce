#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// What a folder holds, in the order of the names' bytes (the views sort them as they show
// them); names starting with a dot are left out. Names are the entries' bytes, whatever they
// are. A folder that cannot be read fails with its error number.

// Regular files, and symbolic links that lead to one.
std::vector<std::string> ListFiles(const std::string& folder);

// Folders, and symbolic links that lead to one.
std::vector<std::string> ListSubfolders(const std::string& folder);

// `folder` and `name` joined by one slash.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether `path`, however long, leads to a folder (through symbolic links).
bool LeadsToFolder(const std::string& path);

// The length of the file `name` as a listing sees it, 0 when it cannot be read; for showing
// progress, not for the work itself, which meets any failure on its own.
std::int64_t ListedLength(const std::string& name);

// The state of each of `names` in `folder` as it is now, through symbolic links; nothing for a
// name that cannot be looked at. What a listing showed, to tell later whether it still holds.
std::vector<std::optional<FileState>> ListedStates(const std::string& folder,
                                                   const std::vector<std::string>& names);

}  // namespace platform
