#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include "platform/errors.h"
#include "platform/faults.h"
#include "support/dialogs.h"
#include "support/errors.h"
#include "support/killed_child.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"
#include "trim/trim.h"

namespace {

using platform::faults::Step;
using testing_support::ChildEnding;
using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::FolderEntries;
using testing_support::kProcessed;
using testing_support::LogLine;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunKilledAt;
using testing_support::WriteBytes;

constexpr std::int32_t kSkip = 10;

void Trim(const std::string& name) {
    std::string fileName = name;
    std::int32_t skip = kSkip;
    std::int32_t crop = 0;
    Code::ProcessFile(fileName, skip, crop);
}

struct CrashCase {
    const char* name;
    std::size_t length;  // above 1 MiB the copy goes through a buffer, 1 MiB at a time
    bool olderBackup;
    // Trimmed by the user nobody, in a folder it may write, from a file of root's that it may
    // read: the kernel refuses it a hard link to that file, so the new file takes the backup
    // name and is swapped with the old one.
    bool asNobody = false;
    std::string fileName = "file";
};

void PrintTo(const CrashCase& c, std::ostream* out) {
    *out << c.name;
}

// The hidden names in the folder: what a trim leaves while it writes the new content.
std::set<std::string> HiddenNames() {
    std::set<std::string> hidden;
    for (const auto& name : FolderEntries(".")) {
        if (name[0] == '.') {
            hidden.insert(name);
        }
    }
    return hidden;
}

// 251 bytes: the longest name that still has room for ".bak", too long for the hidden name
// that shorter names get.
std::string LongName() {
    std::string name = "x";
    while (name.size() < 251) {
        name += "\xc3\xa9";  // two bytes, so the name is no plain ASCII
    }
    return name;
}

class KilledTrims : public ::testing::TestWithParam<CrashCase> {
protected:
    testing_support::ScriptedDialogs dialogs_;  // none expected
};

// At whatever step the process dies, the file is the complete old or the complete new
// content, the original is under the file's name or its backup name, nothing but a hidden
// leftover remains, and the next run trims whatever the file then holds and keeps it as the
// backup, removing the leftover.
TEST_P(KilledTrims, LoseNothingAndTheNextRunTrimsAsUsual) {
    const auto& c = GetParam();
    if (c.asNobody && ::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to act as the user nobody";
    }
    const std::string original = PatternBytes(c.length, 5);
    const std::string trimmed = original.substr(kSkip);
    const std::string& name = c.fileName;
    const std::set<std::string> allowed{name, name + ".bak", "pelbo.log"};
    const Step steps[] = {Step::OpenRead, Step::Length,      Step::Lock,  Step::OpenAppend,
                          Step::Delete,   Step::CreateWrite, Step::Read,  Step::Write,
                          Step::Close,    Step::Link,        Step::Rename};
    int kills = 0;
    for (const Step step : steps) {
        for (int callsToPass = 0;; ++callsToPass) {
            SCOPED_TRACE("killed at step " + std::to_string(static_cast<int>(step)) + " after " +
                         std::to_string(callsToPass) + " calls");
            // A folder for each of some hundred kills: in memory, not written to a disk.
            testing_support::TempFolder folder(testing_support::TempFolder::Place::InMemory);
            if (c.asNobody) {
                ASSERT_EQ(::chown(".", 0, 65534), 0);
                ASSERT_EQ(::chmod(".", 0775), 0);
            }
            WriteBytes(name, original);
            if (c.olderBackup) {
                WriteBytes(name + ".bak", "an older backup");
            }
            const ChildEnding ending = RunKilledAt(
                step, callsToPass, [&] { Trim(name); }, c.asNobody);
            ASSERT_NE(ending, ChildEnding::Failed);
            if (ending == ChildEnding::Finished) {
                break;  // the step comes no more often than this
            }
            ++kills;
            const std::string now = ReadBytes(name);
            ASSERT_TRUE(now == original || now == trimmed) << "the file is partial";
            if (now == trimmed) {
                ASSERT_TRUE(ReadBytes(name + ".bak") == original) << "the original is lost";
            }
            const auto hidden = HiddenNames();
            EXPECT_LE(hidden.size(), 1u);
            for (const auto& left : FolderEntries(".")) {
                EXPECT_TRUE(allowed.count(left) == 1 || hidden.count(left) == 1)
                    << left << " was left behind";
            }

            Trim(name);
            EXPECT_TRUE(ReadBytes(name + ".bak") == now);
            EXPECT_TRUE(ReadBytes(name) == now.substr(kSkip));
            EXPECT_TRUE(HiddenNames().empty()) << "the leftover stays";
        }
    }
    EXPECT_GT(kills, 10);  // the kills did reach the trim's steps
}

INSTANTIATE_TEST_SUITE_P(EveryStep, KilledTrims,
                         ::testing::Values(CrashCase{"small", 5000, false},
                                           CrashCase{"small_with_older_backup", 5000, true},
                                           CrashCase{"large_copy", (1u << 20) + 77, true},
                                           CrashCase{"without_hard_links", 5000, true, true},
                                           CrashCase{"long_name", 5000, true, false, LongName()}),
                         [](const auto& test) { return std::string(test.param.name); });

// A second run that meets a file another run is trimming leaves it alone and says so; the
// first run finishes as if alone.
TEST(TwoRuns, TheSecondIsRefusedWhileTheFirstTrims) {
    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;
    const std::string original = PatternBytes((3u << 20) + 5, 9);
    WriteBytes("file", original);
    int toParent[2];
    int toChild[2];
    ASSERT_EQ(::pipe(toParent), 0);
    ASSERT_EQ(::pipe(toChild), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // The first run stops in the middle of its copy until it is told to go on.
        bool paused = false;
        Code::SetTrimProgress([&](std::int64_t, std::int64_t) {
            if (!paused) {
                paused = true;
                char go = 0;
                if (::write(toParent[1], "p", 1) != 1 || ::read(toChild[0], &go, 1) != 1) {
                    ::_exit(3);
                }
            }
        });
        try {
            Trim("file");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    char paused = 0;
    ASSERT_EQ(::read(toParent[0], &paused, 1), 1);

    EXPECT_EQ(ErrorOf([] { Trim("file"); }), 55);
    EXPECT_TRUE(ReadBytes("file") == original);
    EXPECT_FALSE(Exists("file.bak"));

    ASSERT_EQ(::write(toChild[1], "g", 1), 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) {
        ::close(fd);
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(ReadBytes("file") == original.substr(kSkip));
    EXPECT_TRUE(ReadBytes("file.bak") == original);
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("file", kProcessed));
}

}  // namespace
