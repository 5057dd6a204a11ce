#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/faults.h"
#include "support/dialogs.h"
#include "support/errors.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"
#include "trim/run_folder.h"
#include "trim/trim.h"

namespace {

using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::kAborted;
using testing_support::kProcessed;
using testing_support::LogLine;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Within a run the log is opened by the first file and kept open for the others.
class RunLogTest : public ::testing::Test {
protected:
    void Process(const std::string& name, std::int32_t skip) {
        std::string fileName = name;
        std::int32_t crop = 0;
        Code::ProcessFile(fileName, skip, crop);
    }

    static std::size_t OpenDescriptors() {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                          std::filesystem::directory_iterator{}));
    }

    testing_support::TempFolder folder_;
    testing_support::ScriptedDialogs dialogs_;  // none expected
};

TEST_F(RunLogTest, EveryFileOfARunGetsOneLineAlsoAfterTheLogTrimmedItself) {
    WriteBytes("pelbo.log", "earlier\r\n");
    WriteBytes("a", "0123456789");
    WriteBytes("b", "0123456789");
    WriteBytes("short", "x");
    const std::size_t before = OpenDescriptors();
    {
        Code::RunFolderScope run;
        Process("a", 2);
        Process("pelbo.log", 9);  // its first line goes; the rest of the run logs into the new one
        Process("short", 5);
        Process("b", 2);
    }
    EXPECT_EQ(ReadBytes("pelbo.log.bak"), "earlier\r\n" + LogLine("a", kProcessed));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed) + LogLine("pelbo.log", kProcessed) +
                                          LogLine("short", kAborted) + LogLine("b", kProcessed));
    EXPECT_EQ(ReadBytes("b"), "23456789");
    EXPECT_EQ(OpenDescriptors(), before) << "the run's log stays open after the run";
}

TEST_F(RunLogTest, ALinkAtTheLogsNameRefusesTheRunBeforeAnythingChanges) {
    ASSERT_EQ(::symlink("elsewhere", "pelbo.log"), 0);
    WriteBytes("a", "0123456789");
    EXPECT_EQ(ErrorOf([] { Code::RunFolderScope run; }), 75);
    EXPECT_EQ(ErrorOf([&] { Process("a", 2); }), 75);
    EXPECT_EQ(ReadBytes("a"), "0123456789");
    EXPECT_FALSE(Exists("a.bak"));
    EXPECT_FALSE(Exists("elsewhere"));
}

// Someone who may write the folder swaps the log for a link while a run goes on: the run's
// lines stay in the file it opened, and the link is never followed.
TEST_F(RunLogTest, ALinkPutInTheLogsPlaceDuringARunIsNeverFollowed) {
    WriteBytes("a", "0123456789");
    WriteBytes("b", "0123456789");
    Code::RunFolderScope run;
    Process("a", 2);
    ASSERT_EQ(::rename("pelbo.log", "moved.log"), 0);
    ASSERT_EQ(::symlink("elsewhere", "pelbo.log"), 0);
    Process("b", 2);
    EXPECT_EQ(ReadBytes("b"), "23456789");
    EXPECT_FALSE(Exists("elsewhere"));
    EXPECT_EQ(ReadBytes("moved.log"), LogLine("a", kProcessed) + LogLine("b", kProcessed));
}

// Outside a run each file opens the log of the folder it is trimmed in.
TEST_F(RunLogTest, WithoutARunEachFileLogsInTheFolderItIsIn) {
    WriteBytes("a", "0123456789");
    ASSERT_EQ(::mkdir("sub", 0700), 0);
    WriteBytes("sub/b", "0123456789");
    const std::size_t before = OpenDescriptors();
    Process("a", 2);
    ASSERT_EQ(::chdir("sub"), 0);
    Process("b", 2);
    ASSERT_EQ(::chdir(".."), 0);
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed));
    EXPECT_EQ(ReadBytes("sub/pelbo.log"), LogLine("b", kProcessed));
    EXPECT_EQ(OpenDescriptors(), before);
}

// A trim or run that writes no line leaves no log it created, while a log that was there
// before stays as it was, even an empty one; one line is enough for a new log to stay.
TEST_F(RunLogTest, ARunThatLogsNothingLeavesNoLogItMade) {
    struct Case {
        const char* name;
        bool logBefore;
        bool inRun;
        bool secondFile;  // another file trimmed and logged after the first one failed
    };
    const Case cases[] = {
        {"new log, run, nothing logged", false, true, false},
        {"new log, run, one line", false, true, true},
        {"empty log before, run, nothing logged", true, true, false},
        {"new log, no run, nothing logged", false, false, false},
        {"new log, no run, one line", false, false, true},
        {"empty log before, no run, nothing logged", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempFolder folder;
        WriteBytes("a", "0123456789");
        WriteBytes("b", "0123456789");
        if (c.logBefore) {
            WriteBytes("pelbo.log", "");
        }
        {
            std::optional<Code::RunFolderScope> run;
            if (c.inRun) {
                run.emplace();
            }
            platform::faults::FailAt(platform::faults::Step::CreateWrite, ENOSPC);
            EXPECT_EQ(ErrorOf([&] { Process("a", 2); }), 61);
            platform::faults::Clear();
            // A run keeps its log open until it ends; a lone trim closes it with the file.
            EXPECT_EQ(Exists("pelbo.log"), c.logBefore || c.inRun);
            if (c.secondFile) {
                Process("b", 2);
            }
        }
        EXPECT_EQ(ReadBytes("a"), "0123456789");
        if (c.secondFile) {
            EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("b", kProcessed));
        } else if (c.logBefore) {
            EXPECT_EQ(ReadBytes("pelbo.log"), "");
        } else {
            EXPECT_FALSE(Exists("pelbo.log"));
        }
    }
}

}  // namespace
