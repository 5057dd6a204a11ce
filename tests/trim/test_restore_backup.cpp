#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>

#include "platform/errors.h"
#include "platform/faults.h"
#include "support/dialogs.h"
#include "support/errors.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"
#include "trim/restore_backup.h"
#include "trim/trim.h"

namespace {

using Code::RestoreOutcome;
using platform::faults::Step;
using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::FolderEntries;
using testing_support::kProcessed;
using testing_support::LogLine;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Written out here, so a changed message shows.
constexpr const char* kRestored = "File restored from backup.";

void Trim(const std::string& name, std::int32_t skip) {
    std::string fileName = name;
    std::int32_t crop = 0;
    Code::ProcessFile(fileName, skip, crop);
}

class RestoreBackup : public ::testing::Test {
protected:
    void TearDown() override { platform::faults::Clear(); }
    testing_support::TempFolder folder_;
    testing_support::ScriptedDialogs dialogs_;  // none expected
};

// A restore swaps the two files, each keeping its rights, owner, attributes and times, and a
// second one redoes the trim: the same bytes as the trim left, under the same names.
TEST_F(RestoreBackup, TrimRestoreRestoreLeavesTheTrimmedAndTheOriginalContents) {
    const std::string original = PatternBytes(5000, 3);
    WriteBytes("file", original);
    ASSERT_EQ(::chmod("file", 0640), 0);
    const bool hasAttributes = ::setxattr("file", "user.pelbo", "kept", 4, 0) == 0;
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "file", old, 0), 0);
    Trim("file", 10);
    const std::string trimmed = original.substr(10);

    EXPECT_EQ(Code::RestoreFile("file"), RestoreOutcome::Restored);
    EXPECT_TRUE(ReadBytes("file") == original);
    EXPECT_TRUE(ReadBytes("file.bak") == trimmed);
    struct stat restored {};
    ASSERT_EQ(::stat("file", &restored), 0);
    EXPECT_EQ(restored.st_mode & 07777, 0640u);
    EXPECT_EQ(restored.st_mtim.tv_sec, 1000000000);
    if (hasAttributes) {
        char value[8] = {};
        EXPECT_EQ(::getxattr("file", "user.pelbo", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    }

    EXPECT_EQ(Code::RestoreFile("file"), RestoreOutcome::Restored);
    EXPECT_TRUE(ReadBytes("file") == trimmed);
    EXPECT_TRUE(ReadBytes("file.bak") == original);
    EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file", "file.bak", "pelbo.log"}));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("file", kProcessed) + LogLine("file", kRestored) +
                                          LogLine("file", kRestored));
}

// The log itself, trimmed and then restored: its line goes to the log under its name, the
// content the restore put back, not to the trimmed one that is now its backup.
TEST_F(RestoreBackup, TheLogRestoredTakesItsLineUnderItsName) {
    WriteBytes("pelbo.log", "an old line\r\n");
    Trim("pelbo.log", 0);
    const std::string trimmedLog = ReadBytes("pelbo.log");

    EXPECT_EQ(Code::RestoreFile("pelbo.log"), RestoreOutcome::Restored);
    EXPECT_EQ(ReadBytes("pelbo.log"), "an old line\r\n" + LogLine("pelbo.log", kRestored));
    EXPECT_EQ(ReadBytes("pelbo.log.bak"), trimmedLog);
}

// A file without a backup, and one whose file system cannot swap two names in one step, are
// left exactly as they were, with no log line; no log is left behind either.
TEST_F(RestoreBackup, LeavesAloneWhatItCannotSwap) {
    WriteBytes("alone", "no backup here");
    EXPECT_EQ(Code::RestoreFile("alone"), RestoreOutcome::NoBackup);
    EXPECT_EQ(FolderEntries("."), std::set<std::string>{"alone"});

    WriteBytes("file", "trimmed");
    WriteBytes("file.bak", "original");
    platform::faults::FailAt(Step::Rename, EINVAL);  // the exchange refused, as exFAT does
    EXPECT_EQ(Code::RestoreFile("file"), RestoreOutcome::NoExchange);
    EXPECT_EQ(ReadBytes("file"), "trimmed");
    EXPECT_EQ(ReadBytes("file.bak"), "original");
    EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"alone", "file", "file.bak"}));
}

// A file that is gone (deleted by hand) gets its backup back under its name, which a second
// restore finds without a backup.
TEST_F(RestoreBackup, AMissingFileGetsItsBackupBack) {
    WriteBytes("file.bak", "original");
    EXPECT_EQ(Code::RestoreFile("file"), RestoreOutcome::Restored);
    EXPECT_EQ(ReadBytes("file"), "original");
    EXPECT_EQ(Code::RestoreFile("file"), RestoreOutcome::NoBackup);
    EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file", "pelbo.log"}));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("file", kRestored));
}

// A file that comes in under the name while its backup is about to take it stays as it is,
// and so does the backup: "File already exists".
TEST_F(RestoreBackup, AFileThatComesInMeanwhileStays) {
    WriteBytes("file.bak", "original");
    platform::faults::ActAt(Step::Rename, [] { WriteBytes("file", "someone's new file"); });
    EXPECT_EQ(ErrorOf([] { Code::RestoreFile("file"); }), 58);
    EXPECT_EQ(ReadBytes("file"), "someone's new file");
    EXPECT_EQ(ReadBytes("file.bak"), "original");
    EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file", "file.bak"}));
}

// A name of 251 bytes still has room for its backup's name; one of 252 has none, so it has no
// backup to put back.
TEST_F(RestoreBackup, TheLongestNameWithRoomForABackup) {
    const std::string longest(251, 'n');
    WriteBytes(longest, "trimmed");
    WriteBytes(longest + ".bak", "original");
    EXPECT_EQ(Code::RestoreFile(longest), RestoreOutcome::Restored);
    EXPECT_EQ(ReadBytes(longest), "original");

    const std::string tooLong(252, 'n');
    WriteBytes(tooLong, "no room for a backup");
    EXPECT_EQ(Code::RestoreFile(tooLong), RestoreOutcome::NoBackup);
    EXPECT_EQ(ReadBytes(tooLong), "no room for a backup");
}

struct FailureCase {
    const char* name;
    Step step;
    int errnoValue;
    platform::ErrorNumber expected;
    bool fileMissing = false;  // only the backup is there, to be renamed to the file's name
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedRestores : public RestoreBackup, public ::testing::WithParamInterface<FailureCase> {};

// Whatever step fails, both files are under their own names as before, the log has no line,
// and the error reaches the caller, which offers it for retry.
TEST_P(FailedRestores, LeaveBothFilesAsTheyWere) {
    const auto& c = GetParam();
    std::set<std::string> names{"file.bak"};
    if (!c.fileMissing) {
        WriteBytes("file", "trimmed");
        names.insert("file");
    }
    WriteBytes("file.bak", "original");
    platform::faults::FailAt(c.step, c.errnoValue);
    EXPECT_EQ(ErrorOf([] { Code::RestoreFile("file"); }), c.expected);
    if (!c.fileMissing) {
        EXPECT_EQ(ReadBytes("file"), "trimmed");
    }
    EXPECT_EQ(ReadBytes("file.bak"), "original");
    EXPECT_EQ(FolderEntries("."), names);
}

INSTANTIATE_TEST_SUITE_P(EveryStep, FailedRestores,
                         ::testing::Values(FailureCase{"open", Step::OpenRead, EACCES, 70},
                                           FailureCase{"lock", Step::Lock, EIO, 57},
                                           FailureCase{"open_log", Step::OpenAppend, EACCES, 70},
                                           FailureCase{"exchange", Step::Rename, EIO, 57},
                                           FailureCase{"log_line", Step::Write, ENOSPC, 61},
                                           FailureCase{"rename", Step::Rename, EIO, 57, true},
                                           FailureCase{"log_line_after_rename", Step::Write, ENOSPC,
                                                       61, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A file another run holds is refused with "File already open" and left alone.
TEST_F(RestoreBackup, AFileAnotherRunHoldsIsLeftAlone) {
    WriteBytes("file", "trimmed");
    WriteBytes("file.bak", "original");
    for (const char* held : {"file", "file.bak"}) {
        SCOPED_TRACE(held);
        // The lock of another open file description is what another run holds.
        const int fd = ::open(held, O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        EXPECT_EQ(ErrorOf([] { Code::RestoreFile("file"); }), 55);
        ::close(fd);
        EXPECT_EQ(ReadBytes("file"), "trimmed");
        EXPECT_EQ(ReadBytes("file.bak"), "original");
    }
}

TEST(RestoredName, ABackupStandsForItsFile) {
    const struct {
        const char* selected;
        const char* file;
    } cases[] = {
        {"notes.txt", "notes.txt"},
        {"notes.txt.bak", "notes.txt"},
        {"notes.bak.bak", "notes.bak"},
        {".bak", ".bak"},
        {"x.bak", "x"},
        {"x.BAK", "x.BAK"},
        {"bak", "bak"},
        {"caf\xe9.bak", "caf\xe9"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Code::RestoredName(c.selected), c.file) << c.selected;
    }
}

}  // namespace
