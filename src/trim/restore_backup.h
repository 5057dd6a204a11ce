#pragma once

#include <string>

namespace Code {

// What RestoreFile did with a file.
enum class RestoreOutcome {
    Restored,    // the backup is under the file's name, what that held (if anything) the backup
    NoBackup,    // there is no backup to put back: nothing changed
    NoExchange,  // the file system cannot swap two names in one step: nothing changed
};

inline constexpr const char* RestoredMessage = "File restored from backup.";

// The file a selected entry stands for: the backup NAME.bak stands for NAME.
std::string RestoredName(const std::string& selected);

// Puts the backup `fileName`.bak back under `fileName` in the run's folder with one exchange
// of names, so the content it replaces becomes the backup and a second restore undoes the
// first; where `fileName` is missing, the backup is renamed to it. Both files keep everything they
// had (owner, group, rights, attributes, times), as they are the same files under swapped names.
// Takes the locks a trim takes, and logs one line to the folder's log; should the line fail, the
// names are swapped back. A failure leaves both files as they were and passes on.
RestoreOutcome RestoreFile(const std::string& fileName);

}  // namespace Code
