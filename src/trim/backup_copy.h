#pragma once

#include <string>

#include "platform/files.h"
#include "platform/folder.h"

namespace Code {

// Copies the whole of the old file `old` into a new hidden file `copyName` beside it, with the
// old file's owner, group, attributes, permission bits and times where the file system keeps
// them: complete and closed when this returns, gone after a failure. For file systems that can
// give a file neither a second name nor swap two names, where the backup has to be a copy.
// Returns which file the copy is.
platform::FileId CopyAsBackup(const platform::Folder& folder, platform::ByteReader& old,
                              const std::string& copyName);

}  // namespace Code
