#include "support/dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/program.h"

namespace testing_support {

ScriptedDialogs::ScriptedDialogs() {
    platform::SetDialogResponder([this](const platform::DialogRequest& request) {
        shown_.push_back(request);
        if (script_.empty()) {
            ADD_FAILURE() << "unexpected dialog \"" << request.title << "\": " << request.text;
            return request.buttons == platform::DialogButtons::Ok ? platform::PromptAnswer::Ok
                                                                  : platform::PromptAnswer::Cancel;
        }
        // Copied out first, because pop_front destroys the element that front refers to.
        const auto answer = script_.front();
        script_.pop_front();
        return answer;
    });
}

ScriptedDialogs::~ScriptedDialogs() {
    // The responder captured `this`, so it must not outlive the object.
    platform::SetDialogResponder({});
    EXPECT_TRUE(script_.empty()) << script_.size() << " scripted answers were never asked for";
}

ScriptedDialogs& ScriptedDialogs::Answer(platform::PromptAnswer answer) {
    script_.push_back(answer);
    return *this;
}

void FailOnProgramEnd() {
    platform::SetEndProgramHook([] {
        // _Exit need not flush stdio buffers, so pending test output could be lost without this.
        std::fflush(stdout);
        std::fputs("the program was ended in the middle of a test\n", stderr);
        std::_Exit(EXIT_FAILURE);
    });
}

CatchProgramEnd::CatchProgramEnd() {
    platform::SetEndProgramHook([] { throw ProgramEnded{}; });
}

CatchProgramEnd::~CatchProgramEnd() {
    // Installs the failing hook whatever was set before, so an outer guard stops catching once an
    // inner one ends.
    FailOnProgramEnd();
}

}  // namespace testing_support
