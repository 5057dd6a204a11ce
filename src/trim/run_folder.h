#pragma once

#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/folder.h"

namespace Code {

// The folder a run of the Start command works in, opened once when the run starts, so every
// step on every file of the run resolves its names against that one folder. Outside a run
// it is the current folder.
const platform::Folder& RunFolder();

// Whether a run goes on and holds its folder's lock, so no other run works in that folder.
bool RunHoldsFolder();

// Makes the folder `path` (by default the current folder) the run's folder for as long as it
// lives, and holds the folder's log open and locked: while another run holds it, 55 "File
// already open" before anything changes. Where the file system refuses locks the run goes on
// without. A log the run created and wrote no line to goes with it.
class RunFolderScope {
public:
    explicit RunFolderScope(const std::string& path = ".");
    ~RunFolderScope();
    RunFolderScope(const RunFolderScope&) = delete;
    RunFolderScope& operator=(const RunFolderScope&) = delete;
};

// The log in the run's folder for the file at work. Within a run it is the log the run opened
// (never through a link) when it started, open until the run ends, so files spend no look-up,
// open or close on it; outside a run each file opens it afresh and closes it with its line
// (or quietly, when a failure came first). A log it created and wrote no line to is removed
// again, outside a run with the file's trim, within one when the run ends.
class RunLog {
public:
    RunLog();
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    const platform::FileId& Id() const { return log_->Id(); }
    // Opens the log's name afresh: the log itself was trimmed, and its name leads to the new
    // file, where the rest of the lines belong.
    void Reopen();
    // One line; outside a run the log is closed with it, a failure to close reported too.
    void WriteLine(const std::string& line);

private:
    const bool inRun_;
    std::optional<platform::TextWriter> own_;
    std::optional<platform::TextWriter>& log_;  // the run's log or own_
};

}  // namespace Code
