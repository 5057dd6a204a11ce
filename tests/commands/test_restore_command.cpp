#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "commands/restore_command.h"
#include "platform/faults.h"
#include "platform/views.h"
#include "platform/window.h"
#include "support/dialogs.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"

namespace {

using platform::PromptAnswer;
using platform::faults::Step;
using testing_support::LogLine;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr const char* kRestored = "File restored from backup.";

// A folder of trimmed files with their backups, and files without one, in a file list.
class RestoreCommand : public ::testing::Test {
protected:
    RestoreCommand() {
        for (const char* name : {"a", "c", "d"}) {
            WriteBytes(name, std::string("trimmed ") + name);
            WriteBytes(std::string(name) + ".bak", std::string("original ") + name);
        }
        WriteBytes("b", "never trimmed");
        File1.Refresh();
    }
    ~RestoreCommand() override { platform::faults::Clear(); }

    void Select(const std::vector<std::string>& names) {
        for (std::int32_t i = 0; i < File1.ListCount(); ++i) {
            if (std::find(names.begin(), names.end(), File1.List(i)) != names.end()) {
                File1.SetSelected(i, true);
            }
        }
    }

    // The dialogs shown, each as its title and text; those that are no error prompt have OK
    // alone.
    std::vector<std::string> Dialogs() const {
        std::vector<std::string> shown;
        for (const auto& dialog : dialogs.Shown()) {
            const bool prompt = dialog.title.starts_with("Error# ");
            EXPECT_EQ(dialog.buttons,
                      prompt ? platform::DialogButtons::RetryCancel : platform::DialogButtons::Ok)
                << dialog.title;
            shown.push_back(dialog.title + ": " + dialog.text);
        }
        return shown;
    }

    bool Restored(const std::string& name) const {
        return ReadBytes(name) == "original " + name &&
               ReadBytes(name + ".bak") == "trimmed " + name;
    }

    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;
    platform::Window window{"frmTest"};
    platform::FileList File1{window, "File1"};
};

// A selected backup stands for its file, and a file selected with its backup is restored once;
// a file without a backup is named and left alone.
TEST_F(RestoreCommand, RestoresEachFileOnceAndNamesThoseWithoutABackup) {
    Select({"a", "a.bak", "b", "c.bak"});
    dialogs.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    Code::RestoreSelection(File1);

    EXPECT_EQ(Dialogs(), (std::vector<std::string>{
                             "Restore from backup: These files have no backup and were left as "
                             "they are:\r\n\r\nb",
                             "Done!: Done"}));
    EXPECT_TRUE(Restored("a"));
    EXPECT_TRUE(Restored("c"));
    EXPECT_EQ(ReadBytes("b"), "never trimmed");
    EXPECT_EQ(ReadBytes("d"), "trimmed d");
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kRestored) + LogLine("c", kRestored));
}

// A failure is offered for retry like a trim's: Retry tries again, Cancel leaves that file as
// it was and goes on with the next.
TEST_F(RestoreCommand, AFailureIsOfferedForRetryAndCancelGoesOn) {
    Select({"a", "c", "d"});
    platform::faults::FailAt(Step::Rename, EIO);     // a's exchange, retried
    platform::faults::FailAt(Step::Rename, EIO, 1);  // c's exchange, given up
    dialogs.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Cancel).Answer(PromptAnswer::Ok);
    Code::RestoreSelection(File1);

    EXPECT_EQ(Dialogs(), (std::vector<std::string>{"Error# 57: Device I/O error",
                                                   "Error# 57: Device I/O error", "Done!: Done"}));
    EXPECT_TRUE(Restored("a"));
    EXPECT_EQ(ReadBytes("c"), "trimmed c");
    EXPECT_EQ(ReadBytes("c.bak"), "original c");
    EXPECT_TRUE(Restored("d"));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kRestored) + LogLine("d", kRestored));
}

// Where the exchange of names is refused, nothing is restored and the user is told which
// files were left as they were; nothing is said to be done.
TEST_F(RestoreCommand, ARefusedExchangeIsToldPlainly) {
    Select({"a"});
    platform::faults::FailAt(Step::Rename, EINVAL);
    dialogs.Answer(PromptAnswer::Ok);
    Code::RestoreSelection(File1);

    EXPECT_EQ(Dialogs(), (std::vector<std::string>{
                             "Restore from backup: The file system of these files cannot swap "
                             "two names in one step, so their backups were not put back and "
                             "both are as they were:\r\n\r\na"}));
    EXPECT_EQ(ReadBytes("a"), "trimmed a");
    EXPECT_EQ(ReadBytes("a.bak"), "original a");
}

TEST_F(RestoreCommand, NothingSelectedChangesNothing) {
    dialogs.Answer(PromptAnswer::Ok);
    Code::RestoreSelection(File1);
    EXPECT_EQ(Dialogs(), std::vector<std::string>{"Duh!: You haven't selected any files"});
    EXPECT_EQ(testing_support::FolderEntries("."),
              (std::set<std::string>{"a", "a.bak", "b", "c", "c.bak", "d", "d.bak"}));
}

}  // namespace
