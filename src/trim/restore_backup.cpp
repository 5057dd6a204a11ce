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

// After a failure that followed the exchange: the backup goes back under its own name while
// the name still leads to it, dropping the exchange's own errors.
void SwapBack(const platform::Folder& folder, const platform::ByteReader& backup,
              const std::string& fileName, const std::string& backupName) noexcept {
    try {
        if (folder.Leads(fileName, backup)) {
            folder.Exchange(fileName, backupName);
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
// while the names are swapped; the exchange itself is one step, so at every instant each name
// leads to one of the two complete files.
RestoreOutcome RestoreFile(const std::string& fileName) {
    const std::string backupName = fileName + std::string(kBackupEnding);
    if (backupName.size() > LongestName) {
        return RestoreOutcome::NoBackup;  // no room for a backup's name: it has none
    }
    const platform::Folder& folder = RunFolder();
    auto file = folder.OpenLocked(fileName);
    std::optional<platform::ByteReader> backup;
    try {
        backup.emplace(folder.OpenLocked(backupName));
    } catch (const platform::Error& error) {
        if (error.Number() == platform::err::FileNotFound) {
            return RestoreOutcome::NoBackup;
        }
        throw;
    }
    RunLog log;
    // Restoring the log itself puts another file under its name; the line belongs in that one.
    const bool logMoves = log.Id() == file.Id() || log.Id() == backup->Id();
    if (!folder.Exchange(fileName, backupName)) {
        return RestoreOutcome::NoExchange;
    }
    try {
        if (logMoves) {
            log.Reopen();
        }
        log.WriteLine(LogName(fileName) + "\t\t\t" + RestoredMessage);
    } catch (...) {
        SwapBack(folder, *backup, fileName, backupName);
        throw;
    }
    return RestoreOutcome::Restored;
}

}  // namespace Code
