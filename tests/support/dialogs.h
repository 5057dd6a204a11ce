#pragma once

#include <deque>
#include <vector>

#include "platform/dialogs.h"

namespace testing_support {

// Answers the program's message dialogs from a script and records each one. A dialog the
// script did not expect fails the test (and is answered Cancel, or OK for an OK box).
class ScriptedDialogs {
public:
    ScriptedDialogs();
    ~ScriptedDialogs();
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    // Queues the answer to the next dialog.
    ScriptedDialogs& Answer(platform::PromptAnswer answer);

    const std::vector<platform::DialogRequest>& Shown() const { return shown_; }
    std::size_t Pending() const { return script_.size(); }

private:
    std::deque<platform::PromptAnswer> script_;
    std::vector<platform::DialogRequest> shown_;
};

// Outside a CatchProgramEnd, the program ending in a test is a failure: the test program
// stops with a failing status instead of ending as the real program would, with success and
// the rest of the test unseen. Test programs set this up before their tests run.
void FailOnProgramEnd();

// Stands in for the end of the process: EndProgram() throws this instead.
struct ProgramEnded {};

class CatchProgramEnd {
public:
    CatchProgramEnd();
    ~CatchProgramEnd();
    CatchProgramEnd(const CatchProgramEnd&) = delete;
    CatchProgramEnd& operator=(const CatchProgramEnd&) = delete;
};

}  // namespace testing_support
