#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "platform/faults.h"
#include "support/dialogs.h"
#include "support/killed_child.h"
#include "support/temp_folder.h"
#include "trim/restore_backup.h"

namespace {

using platform::faults::Step;
using testing_support::ChildEnding;
using testing_support::FolderEntries;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RunKilledAt;
using testing_support::WriteBytes;

// Whether the child that restored "file" was killed before it was done.
bool RestoreKilledAt(Step step, int callsToPass) {
    const ChildEnding ending = RunKilledAt(step, callsToPass, [] { Code::RestoreFile("file"); });
    EXPECT_NE(ending, ChildEnding::Failed) << "the restore failed";
    return ending == ChildEnding::Killed;
}

// For each step, kills a restore at each of its calls in turn, each in a fresh folder that
// `prepare` fills; `check` looks at what the kill left. Returns how many kills there were.
template <typename Prepare, typename Check>
int KillEveryRestore(std::initializer_list<Step> steps, Prepare prepare, Check check) {
    int kills = 0;
    for (const Step step : steps) {
        for (int callsToPass = 0;; ++callsToPass) {
            SCOPED_TRACE("killed at step " + std::to_string(static_cast<int>(step)) + " after " +
                         std::to_string(callsToPass) + " calls");
            testing_support::TempFolder folder;
            prepare();
            if (!RestoreKilledAt(step, callsToPass)) {
                break;  // the step comes no more often than this
            }
            ++kills;
            check();
        }
    }
    return kills;
}

// At whatever step the process dies, each name holds one of the two complete contents, neither
// is lost, nothing else is left, and the next restore swaps whatever the names then hold.
TEST(KilledRestores, LoseNothingAndTheNextRestoreSwapsAsUsual) {
    testing_support::ScriptedDialogs dialogs;  // none expected
    const std::string original = PatternBytes(5000, 7);
    const std::string trimmed = original.substr(10);
    const int kills = KillEveryRestore(
        {Step::OpenRead, Step::Lock, Step::OpenAppend, Step::Rename, Step::Write, Step::Close},
        [&] {
            WriteBytes("file", trimmed);
            WriteBytes("file.bak", original);
        },
        [&] {
            const std::string now = ReadBytes("file");
            const std::string backup = ReadBytes("file.bak");
            ASSERT_TRUE((now == trimmed && backup == original) ||
                        (now == original && backup == trimmed))
                << "a content is lost or partial";
            const auto left = FolderEntries(".");
            EXPECT_TRUE(left == (std::set<std::string>{"file", "file.bak"}) ||
                        left == (std::set<std::string>{"file", "file.bak", "pelbo.log"}));

            EXPECT_EQ(Code::RestoreFile("file"), Code::RestoreOutcome::Restored);
            EXPECT_TRUE(ReadBytes("file") == backup);
            EXPECT_TRUE(ReadBytes("file.bak") == now);
        });
    EXPECT_GE(kills, 6);  // the kills did reach the restore's steps
}

// Where the file itself is gone, its backup takes its name in one rename: a kill leaves the
// original under one of the two names.
TEST(KilledRestores, OfAMissingFileLeaveTheOriginalUnderOneName) {
    testing_support::ScriptedDialogs dialogs;  // none expected
    const std::string original = PatternBytes(5000, 8);
    const int kills = KillEveryRestore(
        {Step::OpenRead, Step::Lock, Step::OpenAppend, Step::Rename, Step::Write},
        [&] { WriteBytes("file.bak", original); },
        [&] {
            auto left = FolderEntries(".");
            left.erase("pelbo.log");
            ASSERT_EQ(left.size(), 1u);
            ASSERT_TRUE(ReadBytes(*left.begin()) == original) << "the original is lost or partial";
        });
    EXPECT_GE(kills, 5);
}

}  // namespace
