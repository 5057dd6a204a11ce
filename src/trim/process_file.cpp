#include "platform/errors.h"
#include "platform/files.h"
#include "prompt/prompt.h"
#include "trim/trim.h"

namespace Code {

namespace {

const char* MessageFor(TrimOutcome outcome) {
    switch (outcome) {
        case TrimAborted:
            return "File length less than or equal to start byte value, aborted.";
        case TrimNotCropped:
            return "File length after first step less than desired truncated"
                   " length.  File not truncated.";
        default:
            return "File processed succesfully.";
    }
}

// Puts the file back under its own name after a failure once it has been moved to its
// backup name (when it is back already, the rename finds no backup and nothing happens).
// The new file, when there is one, was made by this run and goes first.
// Cleaning up must not hide the failure that caused it, so its own errors are dropped: at
// worst the old content stays under the backup name.
void PutBack(const std::string& fileName, const std::string& backupName, bool newFileWritten) {
    try {
        if (newFileWritten) {
            platform::DeleteFile(fileName);
        }
        platform::RenameFile(backupName, fileName);
    } catch (const platform::Error&) {
    }
}

}  // namespace

// A symbolic link is moved to the backup name as a link; the new file under the old name is
// a plain file holding the trimmed bytes, and the file the link points to is not changed.
// A file with several hard links keeps its old content under its other names.
void ProcessFile(std::string& fileName, std::int32_t& skipCount, std::int32_t& cropLength) {
    if (skipCount < 0) {
        platform::Raise(platform::err::InvalidArgument);
    }
    platform::RequireRegularFile(fileName);
    // Trimming the log itself moves the open log to its backup name; its line then belongs
    // in the new log.
    const bool trimmingTheLog = platform::IsSameFile(fileName, LogFileName);

    auto log = platform::TextWriter::Append(LogFileName);
    std::string backupName = fileName + ".bak";
    RemoveFile(backupName);
    platform::RenameFile(fileName, backupName);

    bool newFileWritten = false;
    try {
        const TrimOutcome trimResult = TrimFile(backupName, fileName, skipCount, cropLength);
        newFileWritten = trimResult != TrimAborted;
        if (trimResult == TrimAborted) {
            RemoveFile(fileName);
            platform::RenameFile(backupName, fileName);
        }
        if (trimmingTheLog) {
            log = platform::TextWriter::Append(LogFileName);
        }
        log.WriteLine(fileName + "\t\t\t" + MessageFor(trimResult));
        log.Close();
    } catch (...) {
        PutBack(fileName, backupName, newFileWritten);
        throw;
    }
}

}  // namespace Code
