#pragma once

#include <string>

#include "platform/files.h"
#include "platform/folder.h"

namespace Code {

// The backup made as a copy: its hidden name and which file it is.
struct BackupCopy {
    std::string name;
    platform::FileId id;
};

// Copies the whole of the old file `old` into a new hidden file beside it, named after
// `backupName`, with the old file's owner, group, attributes, permission bits and times where
// the file system keeps them: complete and closed when this returns, gone after a failure. For
// file systems that can give a file neither a second name nor swap two names, where the backup
// has to be a copy.
BackupCopy CopyAsBackup(const platform::Folder& folder, platform::ByteReader& old,
                        const std::string& backupName);

}  // namespace Code
