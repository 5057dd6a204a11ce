#include "trim/run_folder.h"

#include <vector>

#include "platform/errors.h"
#include "trim/trim.h"

namespace Code {

namespace {

// The folder and the log of the run going on. The log is opened and locked when the run
// starts, and a log the run trimmed stays open, locked, until the run ends.
struct Run {
    platform::Folder folder;
    std::optional<platform::TextWriter> log;
    std::vector<platform::TextWriter> trimmedLogs;
    bool locked;
};

std::optional<Run>& Held() {
    static std::optional<Run> run;
    return run;
}

}  // namespace

const platform::Folder& RunFolder() {
    static const platform::Folder current = platform::Folder::Current();
    return Held() ? Held()->folder : current;
}

// One run at a time in a folder: the log's lock keeps a second run, of this or another process
// and user, from changing anything there until this one ends.
bool RunHoldsFolder() {
    return Held() && Held()->locked;
}

RunFolderScope::RunFolderScope(const std::string& path) {
    platform::Folder folder = platform::Folder::Open(path);
    for (;;) {
        platform::TextWriter log = folder.AppendLog(LogFileName);
        const bool locked = log.LockAsRunLog();
        // A run that ended without a line removes the log it made, perhaps just after this run
        // opened it and before it got the lock: lines written there would go nowhere.
        if (!locked || folder.Leads(LogFileName, log)) {
            Held().emplace(Run{std::move(folder), std::move(log), {}, locked});
            return;
        }
    }
}

RunFolderScope::~RunFolderScope() {
    if (Held()->log) {
        Held()->folder.RemoveIfUnwritten(*Held()->log);
    }
    Held().reset();
}

RunLog::RunLog() : inRun_(Held().has_value()), log_(inRun_ ? Held()->log : own_) {
    if (!log_) {
        log_.emplace(RunFolder().AppendLog(LogFileName));
    }
}

RunLog::~RunLog() {
    if (!inRun_ && own_ && own_->IsOpen()) {
        RunFolder().RemoveIfUnwritten(*own_);
    }
}

void RunLog::Reopen() {
    if (inRun_) {
        Held()->trimmedLogs.push_back(std::move(*log_));
    }
    // Should the new log not open, no later line may go to the old one, now the backup.
    log_.reset();
    log_.emplace(RunFolder().AppendLog(LogFileName));
    if (inRun_) {
        try {
            log_->LockAsRunLog();
        } catch (const platform::Error&) {
            // Another run locked the new log in the moment it was in place and not yet locked
            // here; the old one stays locked, and this run's lines still belong in the new one.
        }
    }
}

void RunLog::WriteLine(const std::string& line) {
    log_->WriteLine(line);
    if (!inRun_) {
        log_->Close();
    }
}

}  // namespace Code
