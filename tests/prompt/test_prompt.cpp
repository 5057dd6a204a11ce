/*
 * Checks how failures are put to the user and what the code does with the answer. Each test queues
 * answers in a ScriptedDialogs, makes the call, then compares the dialogs recorded in Shown() with
 * the expected titles, texts and counts. The prompt tests pass error numbers straight to
 * ErrorPrompt, while the RetryStep and RemoveFile tests make a step fail, by raising a number, by
 * an injected fault or by a real obstacle on disk. Answers must be queued before the call that
 * asks for them, and they are used in order.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "platform/faults.h"
#include "platform/folder.h"
#include "prompt/prompt.h"
#include "support/dialogs.h"
#include "support/temp_folder.h"

namespace {

using platform::DialogButtons;
using platform::DialogIcon;
using platform::ErrorNumber;
using platform::PromptAnswer;
using testing_support::CatchProgramEnd;
using testing_support::ProgramEnded;
using testing_support::ScriptedDialogs;

struct NumberCase {
    int number;
    const char* digits;       // the number as the dialog shows it
    const char* description;  // the platform's text for the number
};

class RetryableErrors : public ::testing::TestWithParam<NumberCase> {};

TEST_P(RetryableErrors, AskRetryOrCancelWithTheDescriptionAlone) {
    const auto& c = GetParam();
    const auto number = static_cast<ErrorNumber>(c.number);
    ScriptedDialogs dialogs;
    // One answer for each of the two calls below: the first gets Retry, the second Cancel, and
    // each must come back from ErrorPrompt unchanged.
    dialogs.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Cancel);
    EXPECT_EQ(Code::ErrorPrompt(number), PromptAnswer::Retry);
    EXPECT_EQ(Code::ErrorPrompt(number), PromptAnswer::Cancel);
    // Must stop the test on a wrong count, since the next line indexes the first entry.
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    const auto& shown = dialogs.Shown()[0];
    EXPECT_EQ(shown.title, std::string("Error# ") + c.digits);
    EXPECT_EQ(shown.text, c.description);
    EXPECT_EQ(shown.buttons, DialogButtons::RetryCancel);
    EXPECT_EQ(shown.icon, DialogIcon::Critical);
}

// Shared by numbers that have no description of their own, both inside the retryable set (60, 66)
// and outside it (77, -1).
constexpr const char* kOtherError = "Application-defined or object-defined error";

INSTANTIATE_TEST_SUITE_P(
    FileErrorSet, RetryableErrors,
    ::testing::Values(
        NumberCase{52, "52", "Bad file name or number"}, NumberCase{53, "53", "File not found"},
        NumberCase{57, "57", "Device I/O error"}, NumberCase{58, "58", "File already exists"},
        NumberCase{60, "60", kOtherError}, NumberCase{61, "61", "Disk full"},
        NumberCase{62, "62", "Input past end of file"}, NumberCase{66, "66", kOtherError},
        NumberCase{68, "68", "Device unavailable"}, NumberCase{70, "70", "Permission denied"},
        NumberCase{75, "75", "Path/File access error"}, NumberCase{76, "76", "Path not found"}));

class UnexpectedErrors : public ::testing::TestWithParam<NumberCase> {};

TEST_P(UnexpectedErrors, AskWhetherToEndTheProgram) {
    const auto& c = GetParam();
    ScriptedDialogs dialogs;
    dialogs.Answer(PromptAnswer::No);
    // Declining to end the program is reported as Cancel, not No, so a caller can treat it like
    // giving up on a retryable error.
    EXPECT_EQ(Code::ErrorPrompt(static_cast<ErrorNumber>(c.number)), PromptAnswer::Cancel);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const auto& shown = dialogs.Shown()[0];
    EXPECT_EQ(shown.title, "Unexpected Error");
    EXPECT_EQ(shown.text, std::string("An unexpected error has occured.\r\n"
                                      "Do you wish to terminate this application?\r\n"
                                      "Error#: ") +
                              c.digits + "\r\nDescription:   " + c.description);
    EXPECT_EQ(shown.buttons, DialogButtons::YesNo);
    EXPECT_EQ(shown.icon, DialogIcon::Critical);
}

// Several numbers sit right beside members of the retryable set: 51 before 52, 59 between 58 and
// 60, 67 between 66 and 68, 77 after 76. A range check in place of the exact set would fail here.
INSTANTIATE_TEST_SUITE_P(OutsideTheSet, UnexpectedErrors,
                         ::testing::Values(NumberCase{59, "59", "Bad record length"},
                                           NumberCase{67, "67", "Too many files"},
                                           NumberCase{77, "77", kOtherError},
                                           NumberCase{13, "13", "Type mismatch"},
                                           NumberCase{5, "5", "Invalid procedure call or argument"},
                                           NumberCase{51, "51", "Internal error"},
                                           NumberCase{-1, "-1", kOtherError}));

TEST(ErrorPrompt, TypeMismatchTextInFull) {
    ScriptedDialogs dialogs;
    dialogs.Answer(PromptAnswer::No);
    Code::ErrorPrompt(13);
    EXPECT_EQ(dialogs.Shown().at(0).text,
              "An unexpected error has occured.\r\nDo you wish to terminate this application?"
              "\r\nError#: 13\r\nDescription:   Type mismatch");
}

TEST(ErrorPrompt, YesRunsTheShutDownAndEndsTheProgram) {
    ScriptedDialogs dialogs;
    // With the catcher in place the end of the program arrives as a ProgramEnded exception, so the
    // test can go on and count the shutdowns.
    CatchProgramEnd catcher;
    int shutDowns = 0;
    Code::SetShutDownHandler([&] { ++shutDowns; });
    dialogs.Answer(PromptAnswer::Yes);
    EXPECT_THROW(Code::ErrorPrompt(13), ProgramEnded);
    // The handler holds a reference to the local shutDowns, so it has to be replaced before this
    // test returns; a later call would otherwise write to a dead variable.
    Code::SetShutDownHandler({});
    EXPECT_EQ(shutDowns, 1);
}

// What one run of RetryStep returns and leaves in `failure`, after the user's answers.
struct StepCase {
    const char* name;
    int failures;        // how many times the step fails before it works
    ErrorNumber number;  // what it fails with
    std::vector<PromptAnswer> answers;
    bool done;
    ErrorNumber failure;  // left in `failure`, which starts at -5
};

class RetrySteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(RetrySteps, SayWhetherTheStepWasDoneAndWhatEndedIt) {
    const auto& c = GetParam();
    ScriptedDialogs dialogs;
    for (const auto answer : c.answers) {
        dialogs.Answer(answer);
    }
    int runs = 0;
    ErrorNumber failure = -5;
    // FileNotFound is passed as a quiet number: raising it ends the step without a dialog, as the
    // quiet_number case expects.
    const bool done = Code::RetryStep(
        [&] {
            // With failures = 1, the first run compares 0 < 1 and raises; the second compares 1 <
            // 1 and succeeds.
            if (runs++ < c.failures) {
                platform::Raise(c.number);
            }
        },
        {platform::err::FileNotFound}, &failure);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(failure, c.failure);
    // One dialog per queued answer, so a case with no answers also proves that nothing was asked.
    EXPECT_EQ(dialogs.Shown().size(), c.answers.size());
}

// Success does not reset `failure`: works_after_a_retry returns true yet leaves 57 from the first
// run. Only works_at_once keeps the initial -5, because nothing was raised.
INSTANTIATE_TEST_SUITE_P(
    Table, RetrySteps,
    ::testing::Values(StepCase{"works_at_once", 0, 57, {}, true, -5},
                      StepCase{"works_after_a_retry", 1, 57, {PromptAnswer::Retry}, true, 57},
                      StepCase{"given_up", 1, 57, {PromptAnswer::Cancel}, false, 57},
                      StepCase{"quiet_number", 1, 53, {}, false, 53},
                      StepCase{"unexpected_declined", 1, 13, {PromptAnswer::No}, false, 13}),
    [](const auto& test) { return std::string(test.param.name); });

const platform::Folder& Here() {
    static const platform::Folder here = platform::Folder::Current();
    return here;
}

class RemoveFileTest : public ::testing::Test {
protected:
    // A fault armed by a test but never reached would otherwise strike in the next one.
    void TearDown() override { platform::faults::Clear(); }
    testing_support::TempFolder folder_;
    ScriptedDialogs dialogs_;
};

TEST_F(RemoveFileTest, DeletesAFileAndIsQuietWhenItIsMissing) {
    testing_support::WriteBytes("old.bak", "x");
    Code::RemoveFile(Here(), "old.bak");
    EXPECT_FALSE(testing_support::Exists("old.bak"));
    Code::RemoveFile(Here(), "old.bak");
    Code::RemoveFile(Here(), "never-there");
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(RemoveFileTest, AsksAgainAfterEachRetryAndLeavesTheFileOnCancel) {
    // A folder cannot be deleted as a file, so every try fails for real, without an injected
    // fault. Two Retry answers and a Cancel therefore make three tries and three dialogs.
    ASSERT_EQ(::mkdir("stuck", 0700), 0);
    dialogs_.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Retry).Answer(PromptAnswer::Cancel);
    Code::RemoveFile(Here(), "stuck");
    ASSERT_EQ(dialogs_.Shown().size(), 3u);
    for (const auto& shown : dialogs_.Shown()) {
        EXPECT_EQ(shown.title, "Error# 75");
        EXPECT_EQ(shown.text, "Path/File access error");
    }
    EXPECT_TRUE(testing_support::Exists("stuck"));
}

TEST_F(RemoveFileTest, RetrySucceedsOnceTheFailureIsGone) {
    testing_support::WriteBytes("busy", "x");
    // The fault hits the first delete only; the retry reaches the real file and removes it.
    platform::faults::FailAt(platform::faults::Step::Delete, EBUSY);
    dialogs_.Answer(PromptAnswer::Retry);
    Code::RemoveFile(Here(), "busy");
    EXPECT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_FALSE(testing_support::Exists("busy"));
}

// In a folder: the check before each try runs again on a retry, and while it fails the
// file stays; a missing file is quiet there too.
TEST_F(RemoveFileTest, InAFolderTheCheckRunsBeforeEveryTry) {
    testing_support::WriteBytes("old.bak", "x");
    const auto folder = platform::Folder::Current();
    int checks = 0;
    dialogs_.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Cancel);
    // The check raises before the delete is reached. Retry runs it a second time and Cancel ends
    // the call, giving two checks and two dialogs.
    Code::RemoveFile(folder, "old.bak", [&] {
        ++checks;
        platform::Raise(platform::err::PathFileAccess);
    });
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(dialogs_.Shown().at(0).title, "Error# 75");
    EXPECT_TRUE(testing_support::Exists("old.bak"));

    // This check passes, so a single run takes the count from 2 to 3 and the delete goes ahead.
    Code::RemoveFile(folder, "old.bak", [&] { ++checks; });
    EXPECT_EQ(checks, 3);
    EXPECT_FALSE(testing_support::Exists("old.bak"));
    Code::RemoveFile(folder, "old.bak");
    // Still the two dialogs of the first call: neither the successful delete nor the missing file
    // added one.
    EXPECT_EQ(dialogs_.Shown().size(), 2u);
}

TEST_F(RemoveFileTest, UnexpectedFailureDeclinedLeavesTheFile) {
    testing_support::WriteBytes("f", "x");
    // ENOMEM leads to a number outside the retryable set, so the user is asked about ending the
    // program, and No leaves the file without another try.
    platform::faults::FailAt(platform::faults::Step::Delete, ENOMEM);
    dialogs_.Answer(PromptAnswer::No);
    Code::RemoveFile(Here(), "f");
    EXPECT_EQ(dialogs_.Shown().at(0).title, "Unexpected Error");
    EXPECT_TRUE(testing_support::Exists("f"));
}

}  // namespace
