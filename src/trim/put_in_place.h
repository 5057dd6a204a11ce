#pragma once

#include <functional>
#include <string>

#include "platform/folder.h"

namespace Code {

// Puts the complete new content, under `newName` in `newFolder` (the folder itself, or a folder
// of the run's own in it), in the place of `fileName`, whose open file is `old`, and gives the
// old file the name `backupName`. At every instant `fileName` is the
// complete old or the complete new file, and once it is the new one the old one is under
// `backupName`. An older backup in the way is removed by `clearBackup` first.
// A failure leaves `fileName` the old file; the new content may stay under `newName`. After
// success `newName` is gone, or, where given `removeLater`, may hold the old file beside its
// backup name until `removeLater`, which it was given to, removes it.
// Returns which file the backup is: the old file itself, or where the file system can give it
// neither a second name nor swap names, a copy of it.
platform::FileId PutInPlace(const platform::Folder& folder, platform::ByteReader& old,
                            const platform::Folder& newFolder, const std::string& newName,
                            const std::string& fileName, const std::string& backupName,
                            const std::function<void()>& clearBackup,
                            const std::function<void(const std::string&)>& removeLater = {});

// Undoes PutInPlace after a later failure: the backup it made, `backup`, goes back under the
// file's own name in one step, replacing the new file, and no backup remains. Its own failures
// are dropped, so at worst the new file stays with the old content under the backup name.
void TakeBack(const platform::Folder& folder, const platform::FileId& backup,
              const std::string& fileName, const std::string& backupName) noexcept;

// Deletes a name on the way out of a failure, dropping its own errors.
void DeleteQuietly(const platform::Folder& folder, const std::string& name) noexcept;

}  // namespace Code
