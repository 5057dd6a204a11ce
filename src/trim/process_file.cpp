#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>

#include "platform/errors.h"
#include "platform/folder.h"
#include "prompt/prompt.h"
#include "trim/hidden_name.h"
#include "trim/put_in_place.h"
#include "trim/run_folder.h"
#include "trim/trim.h"
#include "trim/trim_steps.h"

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

// A trim whose hidden file lies in a folder of the run's own clears what a killed trim left
// beside the file as one whose hidden file lies there does: the leftover under the first
// hidden name that is free or a leftover.
void ClearLeftoverBeside(const platform::Folder& folder, const std::string& fileName,
                         const std::string& backupName) {
    for (int choice = 0; choice < HiddenNameCount; ++choice) {
        const std::string name = HiddenName(fileName, choice);
        if (!folder.Has(name)) {
            return;
        }
        if (folder.IsLeftover(name, backupName)) {
            folder.Delete(name);
            return;
        }
    }
}

// The bytes that stay, with the old file's owner, group, attributes and rights, complete and
// closed under a hidden name, which comes back; after a failure nothing of them is left. A
// leftover of a killed trim under that name is cleared where no other run can be at work on
// it: under the file's lock or the folder's. Another file of that name, someone's own, stays
// as it is, and the next free hidden name is taken. `copy` writes the bytes into the new file.
// In a folder of the run's own, `place`, no leftover can be; one beside the file is cleared
// unless `nothingBeside`.
std::string WriteNewContent(const platform::Folder& folder, const platform::Folder& place,
                            bool nothingBeside, platform::ByteReader& source,
                            const std::string& fileName, const std::string& backupName,
                            const std::function<void(platform::ByteWriter&)>& copy) {
    const bool mayClear = source.Locked() || RunHoldsFolder();
    if (&place != &folder && mayClear && !nothingBeside) {
        ClearLeftoverBeside(folder, fileName, backupName);
    }
    for (int choice = 0; choice < HiddenNameCount; ++choice) {
        const std::string newName = HiddenName(fileName, choice);
        auto target = place.CreateHidden(newName, backupName, &place == &folder && mayClear);
        if (!target) {
            continue;
        }
        try {
            copy(*target);
            target->TakeOwnershipOf(source);
            target->Close();
        } catch (...) {
            target->Discard();
            throw;
        }
        return newName;
    }
    platform::Raise(platform::err::FileExists);
}

// The name of the backup of `fileName`; a name with no room for ".bak" can have no backup,
// and such a file is left as it is.
std::string BackupNameOf(const std::string& fileName, std::int32_t skipCount) {
    if (skipCount < 0) {
        platform::Raise(platform::err::InvalidArgument);
    }
    std::string backupName = fileName + ".bak";
    if (backupName.size() > LongestName) {
        platform::RaiseErrno(ENAMETOOLONG, backupName, platform::Action::Link);
    }
    return backupName;
}

// What a trim does once the new content, if any, lies complete under `newName` in `place`: the
// older backup goes, the new file takes the name and the old one the backup's, and the log line is
// written; a failure of the line puts the old file back.
void PutInPlaceAndLog(const platform::Folder& folder, platform::ByteReader& source,
                      const std::string& fileName, const std::string& backupName,
                      const platform::Folder& place, const std::string& newName,
                      const std::function<void(const std::string&)>& removeLater,
                      TrimOutcome trimResult, std::int64_t count, RunLog& log, bool trimmingTheLog,
                      TrimReport* report) {
    // An older backup goes only while the file is still there whole under its own name:
    // checked again before each retry, as otherwise the backup may be the only copy left.
    const auto clearBackup = [&] {
        RemoveFile(folder, backupName, [&] {
            if (!folder.Leads(fileName, source)) {
                platform::Raise(platform::err::PathFileAccess);
            }
        });
    };
    platform::FileId backup;
    if (trimResult == TrimAborted) {
        clearBackup();  // the file stays as it is, and no backup remains
    } else {
        try {
            backup = PutInPlace(folder, source, place, newName, fileName, backupName, clearBackup,
                                removeLater);
        } catch (...) {
            DeleteQuietly(place, newName);
            throw;
        }
        // The new file's time of last access is its own again, no longer a hidden file's mark.
        folder.Unmark(fileName);
    }
    try {
        if (trimmingTheLog && trimResult != TrimAborted) {
            log.Reopen();
        }
        log.WriteLine(LogName(fileName) + "\t\t\t" + MessageFor(trimResult));
    } catch (...) {
        if (trimResult != TrimAborted) {
            TakeBack(folder, backup, fileName, backupName);
        }
        throw;
    }
    if (report != nullptr) {
        const std::int64_t lengthBefore = source.LengthAtOpen();
        *report = {trimResult, lengthBefore, trimResult == TrimAborted ? lengthBefore : count};
    }
}

}  // namespace

// A control character would end the line or forge another.
std::string LogName(const std::string& fileName) {
    std::string shown;
    shown.reserve(fileName.size());
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            shown += escape;
        }
    }
    return shown;
}

// The file is read through a descriptor that holds its lock for the whole trim, and every
// name is resolved against the run's folder. Its name never stands for a partial file: the
// new content is complete under a hidden name before it takes the file's place.
void ProcessFile(std::string& fileName, std::int32_t& skipCount, std::int32_t& cropLength,
                 TrimReport* report) {
    ProcessFile(fileName, skipCount, cropLength, TrimCheck{}, report);
}

bool ProcessFile(std::string& fileName, std::int32_t& skipCount, std::int32_t& cropLength,
                 const TrimCheck& goAhead, TrimReport* report) {
    const std::string backupName = BackupNameOf(fileName, skipCount);
    const platform::Folder& folder = RunFolder();
    auto source = folder.OpenLocked(fileName);
    RunLog log;
    // Trimming the log itself puts a new file under its name; the line belongs in that one.
    const bool trimmingTheLog = log.Id() == source.Id();
    if (goAhead && !goAhead(source.StateAtOpen(), trimmingTheLog)) {
        return false;
    }
    std::int64_t count = 0;
    const TrimOutcome trimResult = PlanTrim(source.LengthAtOpen(), skipCount, cropLength, count);
    std::string newName;
    if (trimResult != TrimAborted) {
        newName = WriteNewContent(
            folder, folder, false, source, fileName, backupName,
            [&](platform::ByteWriter& target) { CopyKeptBytes(source, skipCount, count, target); });
    }
    PutInPlaceAndLog(folder, source, fileName, backupName, folder, newName, {}, trimResult, count,
                     log, trimmingTheLog, report);
    return true;
}

std::optional<NewContent> WriteAhead(const std::string& fileName, std::int32_t skipCount,
                                     std::int32_t cropLength, const platform::Folder& place,
                                     bool nothingBeside, const TrimProgress& onCopy) {
    const std::string backupName = BackupNameOf(fileName, skipCount);
    const platform::Folder& folder = RunFolder();
    auto source = folder.OpenLocked(fileName);
    std::int64_t count = 0;
    const TrimOutcome outcome = PlanTrim(source.LengthAtOpen(), skipCount, cropLength, count);
    if (outcome == TrimAborted) {
        return std::nullopt;
    }
    std::string newName =
        WriteNewContent(folder, place, nothingBeside, source, fileName, backupName,
                        [&](platform::ByteWriter& target) {
                            platform::CopyBytes(source, skipCount, count, target,
                                                [&](std::int64_t done) { onCopy(done, count); });
                        });
    return NewContent{.source = std::move(source),
                      .place = &place,
                      .name = std::move(newName),
                      .outcome = outcome,
                      .count = count,
                      .cropLength = cropLength};
}

bool ProcessFile(std::string& fileName, NewContent& made, std::int32_t& cropLength,
                 const TrimCheck& goAhead, TrimReport* report) {
    const platform::Folder& folder = RunFolder();
    std::optional<RunLog> log;
    bool trimmingTheLog = false;
    // Until the new content is put in place its hidden file is this trim's to remove.
    try {
        log.emplace();
        trimmingTheLog = log->Id() == made.source.Id();
        if (goAhead && !goAhead(made.source.StateAtOpen(), trimmingTheLog)) {
            DeleteQuietly(*made.place, made.name);
            return false;
        }
    } catch (...) {
        DeleteQuietly(*made.place, made.name);
        throw;
    }
    cropLength = made.cropLength;
    PutInPlaceAndLog(folder, made.source, fileName, fileName + ".bak", *made.place, made.name,
                     made.removeLater, made.outcome, made.count, *log, trimmingTheLog, report);
    if (made.closeLater) {
        try {
            made.closeLater(std::move(made.source));
        } catch (...) {
            // No room to keep it in: it closes with `made`.
        }
    }
    return true;
}

}  // namespace Code
