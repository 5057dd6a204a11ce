#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/faults.h"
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

class RetryableErrors : public ::testing::TestWithParam<int> {};

TEST_P(RetryableErrors, AskRetryOrCancelWithTheDescriptionAlone) {
    const auto number = static_cast<ErrorNumber>(GetParam());
    ScriptedDialogs dialogs;
    dialogs.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Cancel);
    EXPECT_EQ(Code::ErrorPrompt(number), PromptAnswer::Retry);
    EXPECT_EQ(Code::ErrorPrompt(number), PromptAnswer::Cancel);
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    const auto& shown = dialogs.Shown()[0];
    EXPECT_EQ(shown.title, "Error# " + std::to_string(number));
    EXPECT_EQ(shown.text, platform::ErrorDescription(number));
    EXPECT_EQ(shown.buttons, DialogButtons::RetryCancel);
    EXPECT_EQ(shown.icon, DialogIcon::Critical);
}

INSTANTIATE_TEST_SUITE_P(FileErrorSet, RetryableErrors,
                         ::testing::Values(52, 53, 57, 58, 60, 61, 62, 66, 68, 70, 75, 76));

class UnexpectedErrors : public ::testing::TestWithParam<int> {};

TEST_P(UnexpectedErrors, AskWhetherToEndTheProgram) {
    const auto number = static_cast<ErrorNumber>(GetParam());
    ScriptedDialogs dialogs;
    dialogs.Answer(PromptAnswer::No);
    EXPECT_EQ(Code::ErrorPrompt(number), PromptAnswer::Cancel);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    const auto& shown = dialogs.Shown()[0];
    EXPECT_EQ(shown.title, "Unexpected Error");
    EXPECT_EQ(shown.text,
              "An unexpected error has occured.\r\n"
              "Do you wish to terminate this application?\r\n"
              "Error#: " +
                  std::to_string(number) +
                  "\r\n"
                  "Description:   " +
                  platform::ErrorDescription(number));
    EXPECT_EQ(shown.buttons, DialogButtons::YesNo);
    EXPECT_EQ(shown.icon, DialogIcon::Critical);
}

INSTANTIATE_TEST_SUITE_P(OutsideTheSet, UnexpectedErrors, ::testing::Values(59, 67, 77, 13, 5, 51));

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
    CatchProgramEnd catcher;
    int shutDowns = 0;
    Code::SetShutDownHandler([&] { ++shutDowns; });
    dialogs.Answer(PromptAnswer::Yes);
    EXPECT_THROW(Code::ErrorPrompt(13), ProgramEnded);
    Code::SetShutDownHandler({});
    EXPECT_EQ(shutDowns, 1);
}

class RemoveFileTest : public ::testing::Test {
protected:
    void TearDown() override { platform::faults::Clear(); }
    testing_support::TempFolder folder_;
    ScriptedDialogs dialogs_;
};

TEST_F(RemoveFileTest, DeletesAFileAndIsQuietWhenItIsMissing) {
    testing_support::WriteBytes("old.bak", "x");
    Code::RemoveFile("old.bak");
    EXPECT_FALSE(testing_support::Exists("old.bak"));
    Code::RemoveFile("old.bak");
    Code::RemoveFile("never-there");
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(RemoveFileTest, AsksAgainAfterEachRetryAndLeavesTheFileOnCancel) {
    ASSERT_EQ(::mkdir("stuck", 0700), 0);
    dialogs_.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Retry).Answer(PromptAnswer::Cancel);
    Code::RemoveFile("stuck");
    ASSERT_EQ(dialogs_.Shown().size(), 3u);
    for (const auto& shown : dialogs_.Shown()) {
        EXPECT_EQ(shown.title, "Error# 75");
        EXPECT_EQ(shown.text, "Path/File access error");
    }
    EXPECT_TRUE(testing_support::Exists("stuck"));
}

TEST_F(RemoveFileTest, RetrySucceedsOnceTheFailureIsGone) {
    testing_support::WriteBytes("busy", "x");
    platform::faults::FailAt(platform::faults::Step::Delete, EBUSY);
    dialogs_.Answer(PromptAnswer::Retry);
    Code::RemoveFile("busy");
    EXPECT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_FALSE(testing_support::Exists("busy"));
}

TEST_F(RemoveFileTest, UnexpectedFailureDeclinedLeavesTheFile) {
    testing_support::WriteBytes("f", "x");
    platform::faults::FailAt(platform::faults::Step::Delete, ENOMEM);
    dialogs_.Answer(PromptAnswer::No);
    Code::RemoveFile("f");
    EXPECT_EQ(dialogs_.Shown().at(0).title, "Unexpected Error");
    EXPECT_TRUE(testing_support::Exists("f"));
}

}  // namespace
