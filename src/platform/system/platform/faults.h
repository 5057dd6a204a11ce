#pragma once

// A test seam in the file services: a test names a step and the OS error it should meet,
// and the next call of that step (or a later one) fails as if the OS had refused it. The
// plans (FailAt, KillAt, ActAt, Clear) exist only in the test programs; the program plans
// nothing (platform/seams.h).

#include <functional>

namespace platform::faults {

enum class Step {
    CurrentFolder,
    ChangeFolder,
    Length,
    Delete,
    Rename,
    OpenRead,
    CreateWrite,
    OpenAppend,
    OpenTextRead,
    CreateText,
    Read,
    Write,
    Close,
    Lock,
    Link,
    Splice,  // a call of splice(), refused or failed by the errno planned for it
};

// The call of `step` after `callsToPass` successful ones fails with `errnoValue`; `first`, if
// given, runs just before it fails (what a file system might do to a step it then refuses).
void FailAt(Step step, int errnoValue, int callsToPass = 0, std::function<void()> first = {});

// The call of `step` after `callsToPass` successful ones ends the process with SIGKILL, as a
// kill from outside would at that moment.
void KillAt(Step step, int callsToPass = 0);

// Just before the call of `step` after `callsToPass` successful ones, `action` runs (what
// another process might do at that moment), and the call then goes ahead.
void ActAt(Step step, std::function<void()> action, int callsToPass = 0);

// Forgets every planned failure.
void Clear();

// Called by the file services before each step; throws the planned failure.
void Check(Step step);

// For a call whose errors the caller sorts itself (some mean "try another way"): the errno
// planned for this call of `step`, or 0 when it should go ahead.
int PlannedErrno(Step step);

}  // namespace platform::faults
