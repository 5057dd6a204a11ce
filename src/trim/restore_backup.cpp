#include "trim/restore_backup.h"

#include <optional>

#include "platform/errors.h"
#include "platform/folder.h"
#include "trim/hidden_name.h"
#include "trim/run_folder.h"
#include "trim/trim.h"
#include "trim/trim_steps.h"

namespace Code {

namespace {

constexpr std::string_view kBackupEnding = ".bak";

// Opens and locks `name`; nothing when there is no such file.
std::optional<platform::ByteReader> OpenIfThere(const platform::Folder& folder,
                                                const std::string& name) {
    try {
        return folder.OpenLocked(name);
    } catch (const platform::Error& error) {
        if (error.Number() == platform::err::FileNotFound) {
            return std::nullopt;
        }
        throw;
    }
}

// After a failure that followed the restore: the backup goes back under its own name while
// the file's name still leads to it (swapped back, or moved back where the file was missing),
// dropping the step's own errors.
void PutBack(const platform::Folder& folder, const platform::ByteReader& backup, bool swapped,
             const std::string& fileName, const std::string& backupName) noexcept {
    try {
        if (!folder.Leads(fileName, backup)) {
            return;
        }
        if (swapped) {
            folder.Exchange(fileName, backupName);
        } else {
            folder.Move(fileName, backupName);
        }
    } catch (const platform::Error&) {
    }
}

}  // namespace

std::string RestoredName(const std::string& selected) {
    if (selected.size() > kBackupEnding.size() && selected.ends_with(kBackupEnding)) {
        return selected.substr(0, selected.size() - kBackupEnding.size());
    }
    return selected;
}

// Both files are opened and locked, so no trim or restore of another run works on either
// while the names change; the exchange itself is one step, so at every instant each name
// leads to one of the two complete files. Where the file itself is missing, its backup simply
// takes its name.
RestoreOutcome RestoreFile(const std::string& fileName) {
    const std::string backupName = fileName + std::string(kBackupEnding);
    if (backupName.size() > LongestName) {
        return RestoreOutcome::NoBackup;  // no room for a backup's name: it has none
    }
    const platform::Folder& folder = RunFolder();
    const auto backup = OpenIfThere(folder, backupName);
    if (!backup) {
        return RestoreOutcome::NoBackup;
    }
    const auto file = OpenIfThere(folder, fileName);
    RunLog log;
    // Restoring the log itself puts another file under its name; the line belongs in that one.
    const bool logMoves = log.Id() == backup->Id() || (file && log.Id() == file->Id());
    if (file) {
        if (!folder.Exchange(fileName, backupName)) {
            return RestoreOutcome::NoExchange;
        }
    } else if (folder.Move(backupName, fileName) == platform::Folder::Naming::Taken) {
        platform::Raise(platform::err::FileExists);  // a file came in meanwhile: it stays
    }
    try {
        if (logMoves) {
            log.Reopen();
        }
        log.WriteLine(LogName(fileName) + "\t\t\t" + RestoredMessage);
    } catch (...) {
        PutBack(folder, *backup, file.has_value(), fileName, backupName);
        throw;
    }
    return RestoreOutcome::Restored;
}

}  // namespace Code
