#include "trim/backup_copy.h"

namespace Code {

platform::FileId CopyAsBackup(const platform::Folder& folder, platform::ByteReader& old,
                              const std::string& copyName) {
    // A leftover under this name, of a run killed while it copied, is removed first.
    auto copy = folder.CreateHidden(copyName, old.Locked());
    try {
        platform::CopyBytes(old, 0, old.LengthAtOpen(), copy);
        copy.TakeOwnershipOf(old);
        copy.TakeTimesOf(old);  // last: the copy's own writes set its time of change
        const platform::FileId id = copy.CurrentId();
        copy.Close();
        return id;
    } catch (...) {
        copy.Discard();
        throw;
    }
}

}  // namespace Code
