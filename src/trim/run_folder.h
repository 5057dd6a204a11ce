#pragma once

#include <optional>

#include "platform/folder.h"

namespace Code {

// The folder a run of the Start command works in, opened once when the run starts, so every
// step on every file of the run resolves its names against that one folder. Outside a run
// it is the current folder.
const platform::Folder& RunFolder();

// Makes the current folder the run's folder for as long as it lives.
class RunFolderScope {
public:
    RunFolderScope();
    ~RunFolderScope();
    RunFolderScope(const RunFolderScope&) = delete;
    RunFolderScope& operator=(const RunFolderScope&) = delete;
};

}  // namespace Code
