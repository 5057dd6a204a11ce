#pragma once

// The test seams: the places where a test may stand in for the machine (fail a call, move the
// program folder, name the drives, end the process without ending it, choose the copy, ...).
// The program's code asks each seam only a question, declared here (and faults::PlannedErrno,
// in faults.h). The program itself answers every question with a weak definition beside the
// code that asks it: nothing was set, so the machine is used as it is. The test programs and
// the benchmark link the live seams (tests/support), whose definitions replace those and hold
// the setters declared beside each seam (faults::FailAt, OverrideProgramFolder,
// SetEndProgramHook, ...). Each setter is in the same file as its live answer, so a program
// that links a setter answers from it. The installed program and its window module contain
// no setter, and code that calls one without the live seams does not link.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/copy_plan.h"
#include "platform/files.h"

namespace platform::seams {

// The program folder a test set (OverrideProgramFolder), or nothing.
std::optional<std::string> ProgramFolder();

// The volumes a test named (OverrideDrives); empty when none were.
std::vector<std::string> Drives();

// Called by EndProgram before the process ends; a test's hook (SetEndProgramHook) throws
// here instead. ProgramEnding: whether this was called since the hook was set.
void ProgramEnd();
bool ProgramEnding();

// The large copy's way (SetLargeCopy), the program's own unless a test or the benchmark
// chose the read/write loop.
LargeCopy LargeCopyWay();

// The copy plan every copy follows in place of its file system's (SetCopyPlan), or nothing.
std::optional<CopyPlan> ForcedCopyPlan();

// The progress window's show delay and redraw interval a test or the benchmark set
// (ProgressWindow::SetShowDelay, SetRedrawInterval), or nothing.
std::optional<std::chrono::milliseconds> ProgressShowDelay();
std::optional<std::chrono::milliseconds> ProgressRedrawInterval();

}  // namespace platform::seams
