#include "trim/put_in_place.h"

#include "platform/errors.h"
#include "trim/backup_copy.h"

namespace Code {

namespace {

using Naming = platform::Folder::Naming;

// Runs a step that gives a file a name that must be free; an older backup in the way is
// cleared and the step runs once more.
Naming WithFreeBackupName(const std::function<Naming()>& step,
                          const std::function<void()>& clearBackup) {
    Naming result = step();
    if (result == Naming::Taken) {
        clearBackup();
        result = step();
        if (result == Naming::Taken) {
            platform::Raise(platform::err::FileExists);  // the user kept the older backup
        }
    }
    return result;
}

// Where the file system has no hard links but can swap two names: the new file takes the
// backup name, and one exchange swaps it with the old file. A kill between the two leaves
// the old file untouched and the new content under the backup name. False, with nothing
// changed, where the swap is refused too.
bool SwapInPlace(const platform::Folder& folder, const platform::Folder& newFolder,
                 const std::string& newName, const std::string& fileName,
                 const std::string& backupName, const std::function<void()>& clearBackup) {
    WithFreeBackupName([&] { return folder.Move(newFolder, newName, backupName); }, clearBackup);
    bool swapped = false;
    try {
        swapped = folder.Exchange(fileName, backupName);
    } catch (...) {
        try {
            newFolder.Replace(folder, backupName, newName);
        } catch (const platform::Error&) {
            // The new content stays under the backup name; the old file is untouched.
        }
        throw;
    }
    if (!swapped) {
        newFolder.Replace(folder, backupName, newName);
    }
    return swapped;
}

// The hidden name that holds the old file beside its backup after an exchange goes now, or
// where `removeLater` takes it, when that suits.
void RemoveOldName(const platform::Folder& folder, const std::string& name,
                   const std::function<void(const std::string&)>& removeLater) noexcept {
    try {
        if (removeLater) {
            removeLater(name);
            return;
        }
    } catch (...) {
    }
    DeleteQuietly(folder, name);
}

// After a failed step that was to put the new file in the old one's place, the backup made for
// it (`backup`) goes, as the old file is still there under its own name. Where the failure
// took that name with it (fusefat, its folder full, drops the file a rename over it then
// refuses), the backup holds the only copy of the old content left: it takes the file's name
// back, or stays where even that is refused.
void UndoBackup(const platform::Folder& folder, const platform::ByteReader& old,
                const std::string& fileName, const std::string& backupName,
                const platform::FileId& backup) noexcept {
    try {
        if (!folder.Leads(backupName, backup)) {
            return;
        }
        if (folder.LeadsNow(fileName, old)) {
            folder.Delete(backupName);
        } else {
            folder.Move(backupName, fileName);  // only to a free name
        }
    } catch (const platform::Error&) {
    }
}

}  // namespace

void DeleteQuietly(const platform::Folder& folder, const std::string& name) noexcept {
    try {
        folder.Delete(name);
    } catch (const platform::Error&) {
    }
}

// A symbolic link at `fileName` gets the backup name as a link, and the new file under the
// old name is a plain file; the file it points to is not changed. A file with several hard
// links keeps its old content under its other names.
platform::FileId PutInPlace(const platform::Folder& folder, platform::ByteReader& old,
                            const platform::Folder& newFolder, const std::string& newName,
                            const std::string& fileName, const std::string& backupName,
                            const std::function<void()>& clearBackup,
                            const std::function<void(const std::string&)>& removeLater) {
    // A hard link gives the old file its backup name beside its own; one exchange of names
    // then puts the new file in its place, and the hidden name, which the old file then
    // holds beside its backup name, goes. Not a rename over the old name: ext4 and btrfs
    // write a file renamed over another out to the disk within the rename, which costs more
    // than the copy itself. Where the exchange is refused, that rename.
    if (WithFreeBackupName([&] { return folder.Link(fileName, backupName); }, clearBackup) ==
        Naming::Done) {
        bool exchanged = false;
        try {
            exchanged = folder.Exchange(newFolder, newName, fileName);
            if (!exchanged) {
                folder.Replace(newFolder, newName, fileName);
            }
        } catch (...) {
            UndoBackup(folder, old, fileName, backupName, old.Id());
            throw;
        }
        if (exchanged) {
            RemoveOldName(newFolder, newName, removeLater);
        }
        return old.Id();
    }
    if (SwapInPlace(folder, newFolder, newName, fileName, backupName, clearBackup)) {
        return old.Id();
    }
    // Neither (FAT, exFAT and the like): the backup is a copy of the old file, and the new
    // file is renamed over the old one, which these file systems do in one step while they
    // have room (see UndoBackup). The file's name never stands empty, at the cost of copying
    // the whole old file.
    const BackupCopy copy = CopyAsBackup(folder, old, backupName);
    try {
        WithFreeBackupName([&] { return folder.Move(copy.name, backupName); }, clearBackup);
    } catch (...) {
        DeleteQuietly(folder, copy.name);
        throw;
    }
    try {
        folder.Replace(newFolder, newName, fileName);
    } catch (...) {
        UndoBackup(folder, old, fileName, backupName, copy.id);
        throw;
    }
    return copy.id;
}

void TakeBack(const platform::Folder& folder, const platform::FileId& backup,
              const std::string& fileName, const std::string& backupName) noexcept {
    try {
        if (folder.Leads(backupName, backup)) {
            folder.Replace(backupName, fileName);
        }
    } catch (const platform::Error&) {
    }
}

}  // namespace Code
