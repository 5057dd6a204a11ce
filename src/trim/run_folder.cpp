#include "trim/run_folder.h"

#include "trim/trim.h"

namespace Code {

namespace {

// The folder and the log of the run going on; the log is opened by the run's first file.
struct Run {
    platform::Folder folder;
    std::optional<platform::TextWriter> log;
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

RunFolderScope::RunFolderScope(const std::string& path) {
    Held().emplace(Run{platform::Folder::Open(path), std::nullopt});
}

RunFolderScope::~RunFolderScope() {
    Held().reset();
}

RunLog::RunLog() : inRun_(Held().has_value()), log_(inRun_ ? Held()->log : own_) {
    if (!log_) {
        log_.emplace(RunFolder().AppendLog(LogFileName));
    }
}

void RunLog::Reopen() {
    // Should the new log not open, no later line may go to the old one, now the backup.
    log_.reset();
    log_.emplace(RunFolder().AppendLog(LogFileName));
}

void RunLog::WriteLine(const std::string& line) {
    log_->WriteLine(line);
    if (!inRun_) {
        log_->Close();
    }
}

}  // namespace Code
