#pragma once

#include <functional>
#include <string>

namespace bench {

// One timed run: wall-clock seconds and the memory it added, in bytes. For work done in this
// process that is the rise of its peak resident size over what it held before; for a command
// it is the peak resident size of its largest process (the shell's included).
struct Sample {
    double seconds = 0;
    double memoryBytes = 0;
};

// Times `work` in this process.
Sample MeasureInProcess(const std::function<void()>& work);

// Runs `command` with /bin/sh in `folder` and times it; throws when it fails.
Sample MeasureCommand(const std::string& command, const std::string& folder);

// Runs `command` untimed (set-up steps); throws when it fails.
void RunCommand(const std::string& command, const std::string& folder = "/");

// Writes back dirty pages and lets the machine settle, so that every timed step starts
// from the same state.
void Settle();

}  // namespace bench
