#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The folder that holds the program file.
std::string ProgramFolder();

// Tests put the program folder somewhere of their own; an empty path undoes it. Only in the
// test programs (platform/seams.h), as is SetEndProgramHook.
void OverrideProgramFolder(const std::string& path);

// Whether this is the program as installed (by the Debian package or `cmake --install`), which
// is built apart from the one in the build tree and says so once at its start. False until
// then; tests set it and put it back.
bool InstalledProgram();
void SetInstalledProgram(bool installed);

// How many files the process may hold open at once: its soft limit.
std::int64_t OpenFilesLimit();

// The calling thread, when woken, waits for its share of the processor rather than taking it
// at once from the thread running there: for threads that work ahead of another whose pace
// sets the run's. It keeps the same share; where the system refuses, nothing changes.
void WakeWithoutPreempting();

// Ends the program: every window goes and every open file is closed.
[[noreturn]] void EndProgram();

// Tests stand in for the end of the process. The hook must not return (it throws).
using EndHook = std::function<void()>;
void SetEndProgramHook(EndHook hook);

// Whether EndProgram was called since the hook was set: what then unwinds through the
// program (the hook's exception, in tests) is the end and not a failure.
bool ProgramEnding();

}  // namespace platform
