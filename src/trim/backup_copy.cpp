#include "trim/backup_copy.h"

#include "platform/errors.h"
#include "trim/hidden_name.h"
#include "trim/run_folder.h"

namespace Code {

BackupCopy CopyAsBackup(const platform::Folder& folder, platform::ByteReader& old,
                        const std::string& backupName) {
    // A leftover of the program's under a name, of a run killed while it copied, is removed
    // first where a lock keeps other runs off it; anything else there is left alone.
    const bool mayClear = old.Locked() || RunHoldsFolder();
    for (int choice = 0; choice < HiddenNameCount; ++choice) {
        const std::string name = HiddenName(backupName, choice);
        auto copy = folder.CreateHidden(name, backupName, mayClear);
        if (!copy) {
            continue;
        }
        try {
            platform::CopyBytes(old, 0, old.LengthAtOpen(), *copy);
            copy->TakeOwnershipOf(old);
            // Last: the copy's own writes set its times, and these take the hidden file's mark.
            copy->TakeTimesOf(old);
            const platform::FileId id = copy->CurrentId();
            copy->Close();
            return {name, id};
        } catch (...) {
            copy->Discard();
            throw;
        }
    }
    platform::Raise(platform::err::FileExists);
}

}  // namespace Code
