#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/folder.h"
#include "support/dialogs.h"
#include "support/errors.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"
#include "trim/run_folder.h"
#include "trim/trim.h"

namespace {

using testing_support::Exists;
using testing_support::kAborted;
using testing_support::kNotCropped;
using testing_support::kProcessed;
using testing_support::LogLine;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

class ProcessFileTest : public ::testing::Test {
protected:
    // Runs ProcessFile on a name as the file list shows it; returns the crop length after.
    std::int32_t Process(const std::string& name, std::int32_t skip, std::int32_t crop) {
        std::string fileName = name;
        Code::ProcessFile(fileName, skip, crop);
        return crop;
    }

    platform::ErrorNumber FailureOf(const std::string& name, std::int32_t skip, std::int32_t crop) {
        return testing_support::ErrorOf([&] { Process(name, skip, crop); });
    }

    testing_support::TempFolder folder_;
    testing_support::ScriptedDialogs dialogs_;  // none expected
};

TEST_F(ProcessFileTest, TrimsKeepsABackupAndLogsEachOutcome) {
    const std::string a = PatternBytes(100, 1);
    const std::string b = PatternBytes(50, 2);
    const std::string c = PatternBytes(20, 3);
    WriteBytes("a.dat", a);
    WriteBytes("b.dat", b);
    WriteBytes("c.dat", c);

    EXPECT_EQ(Process("a.dat", 10, 30), 30);
    EXPECT_EQ(Process("b.dat", 10, 60), 0);
    EXPECT_EQ(Process("c.dat", 20, 0), 0);

    EXPECT_EQ(ReadBytes("a.dat"), a.substr(10, 30));
    EXPECT_EQ(ReadBytes("a.dat.bak"), a);
    EXPECT_EQ(ReadBytes("b.dat"), b.substr(10));
    EXPECT_EQ(ReadBytes("b.dat.bak"), b);
    EXPECT_EQ(ReadBytes("c.dat"), c);
    EXPECT_FALSE(Exists("c.dat.bak"));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a.dat", kProcessed) + LogLine("b.dat", kNotCropped) +
                                          LogLine("c.dat", kAborted));
}

// Where the skip and the crop fall against the file's length: what stays, what the log says
// and what the crop length is after.
struct KeptCase {
    const char* name;
    std::size_t length;
    std::int32_t skip;
    std::int32_t crop;
    const char* logged;
    std::int32_t cropAfter;
    std::size_t keptFrom;  // the file holds its old bytes [keptFrom, keptFrom + keptCount)
    std::size_t keptCount;
};

class KeptBytes : public ProcessFileTest, public ::testing::WithParamInterface<KeptCase> {};

TEST_P(KeptBytes, AreTheFileAndTheOldContentIsTheBackup) {
    const auto& c = GetParam();
    const std::string bytes = PatternBytes(c.length);
    WriteBytes("file", bytes);

    EXPECT_EQ(Process("file", c.skip, c.crop), c.cropAfter);
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("file", c.logged));
    if (std::string(c.logged) == kAborted) {
        EXPECT_EQ(ReadBytes("file"), bytes);
        EXPECT_FALSE(Exists("file.bak"));
    } else {
        EXPECT_EQ(ReadBytes("file"), bytes.substr(c.keptFrom, c.keptCount));
        EXPECT_EQ(ReadBytes("file.bak"), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeptBytes,
    ::testing::Values(KeptCase{"empty_file", 0, 0, 0, kAborted, 0, 0, 0},
                      KeptCase{"skip_equals_length", 100, 100, 0, kAborted, 0, 0, 0},
                      KeptCase{"skip_beyond_length", 100, 5000, 10, kAborted, 10, 0, 0},
                      KeptCase{"skip_one_short_of_length", 100, 99, 0, kProcessed, 0, 99, 1},
                      KeptCase{"skip_and_crop_zero_keep_all", 100, 0, 0, kProcessed, 0, 0, 100},
                      KeptCase{"crop_equals_kept", 100, 10, 90, kProcessed, 90, 10, 90},
                      KeptCase{"crop_less_than_kept", 100, 10, 30, kProcessed, 30, 10, 30},
                      KeptCase{"crop_more_than_kept", 100, 10, 91, kNotCropped, 0, 10, 90},
                      KeptCase{"negative_crop_means_none", 100, 10, -5, kProcessed, -5, 10, 90},
                      KeptCase{"crop_only", 100, 0, 1, kProcessed, 1, 0, 1},
                      KeptCase{"beyond_one_chunk", (1u << 20) + 11, 7, 0, kProcessed, 0, 7,
                               (1u << 20) + 4}),
    [](const auto& test) { return std::string(test.param.name); });

// Another run finished with the file in the moment between this one's opening and locking it:
// the old content is now the backup and the new content has the name. This run, finding that
// the name no longer leads to what it opened, leaves both to that run and says so.
TEST_F(ProcessFileTest, AFileAnotherRunFinishedWhileThisOneOpenedItIsLeftAlone) {
    WriteBytes("a", "0123456789");
    platform::faults::ActAt(platform::faults::Step::Lock, [] {
        std::filesystem::rename("a", "a.bak");
        WriteBytes("a", "3456789");
    });
    EXPECT_EQ(FailureOf("a", 3, 0), 55);
    EXPECT_EQ(ReadBytes("a"), "3456789");
    EXPECT_EQ(ReadBytes("a.bak"), "0123456789");
    EXPECT_EQ(testing_support::FolderEntries("."), (std::set<std::string>{"a", "a.bak"}));
}

TEST_F(ProcessFileTest, EmptyFileIsAbortedAndRestored) {
    WriteBytes("empty", "");
    Process("empty", 0, 0);
    EXPECT_TRUE(Exists("empty"));
    EXPECT_EQ(ReadBytes("empty"), "");
    EXPECT_FALSE(Exists("empty.bak"));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("empty", kAborted));
}

TEST_F(ProcessFileTest, ExistingLogKeepsItsLines) {
    WriteBytes("pelbo.log", "earlier line\r\n");
    WriteBytes("f", "0123456789");
    Process("f", 0, 0);
    EXPECT_EQ(ReadBytes("f"), "0123456789");
    EXPECT_EQ(ReadBytes("f.bak"), "0123456789");
    EXPECT_EQ(ReadBytes("pelbo.log"), "earlier line\r\n" + LogLine("f", kProcessed));
}

TEST_F(ProcessFileTest, OlderBackupIsReplacedAndBackupsGetBackups) {
    WriteBytes("f", "new content");
    WriteBytes("f.bak", "old backup");
    Process("f", 4, 0);
    EXPECT_EQ(ReadBytes("f"), "content");
    EXPECT_EQ(ReadBytes("f.bak"), "new content");

    Process("f.bak", 4, 0);
    EXPECT_EQ(ReadBytes("f.bak"), "content");
    EXPECT_EQ(ReadBytes("f.bak.bak"), "new content");
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("f", kProcessed) + LogLine("f.bak", kProcessed));
}

// During a run every name is resolved in the folder the run started in, though the current
// folder changes meanwhile; after the run, in the current folder again.
TEST_F(ProcessFileTest, ARunKeepsToItsFolderAndAfterItTheCurrentOneCounts) {
    ASSERT_EQ(::mkdir("other", 0755), 0);
    WriteBytes("f", "0123456789");
    WriteBytes("other/f", "abcdefghij");
    {
        const Code::RunFolderScope run;
        ASSERT_EQ(::chdir("other"), 0);
        Process("f", 4, 0);
    }
    EXPECT_EQ(ReadBytes("../f"), "456789");
    EXPECT_EQ(ReadBytes("f"), "abcdefghij");
    Process("f", 2, 0);
    EXPECT_EQ(ReadBytes("f"), "cdefghij");
    EXPECT_EQ(ReadBytes("../f"), "456789");
}

// An aborted trim leaves the file as it is and no backup beside it, not even an older one.
TEST_F(ProcessFileTest, AnAbortedTrimRemovesAnOlderBackup) {
    WriteBytes("f", "short");
    WriteBytes("f.bak", "old backup");
    Process("f", 5, 0);
    EXPECT_EQ(ReadBytes("f"), "short");
    EXPECT_FALSE(Exists("f.bak"));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("f", kAborted));
}

TEST_F(ProcessFileTest, PermissionBitsAreKept) {
    for (const mode_t mode : {mode_t{0600}, mode_t{0751}, mode_t{0444}}) {
        const std::string name = "mode" + std::to_string(mode);
        WriteBytes(name, "some bytes");
        ASSERT_EQ(::chmod(name.c_str(), mode), 0);
        Process(name, 5, 0);
        struct stat info {};
        ASSERT_EQ(::stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode) << name;
        EXPECT_EQ(ReadBytes(name), "bytes");
    }
}

TEST_F(ProcessFileTest, TheLogTrimsItselfAndItsLineLandsInTheNewLog) {
    const std::string before = "first line\r\nsecond line\r\n";
    WriteBytes("pelbo.log", before);
    Process("pelbo.log", 12, 0);
    EXPECT_EQ(ReadBytes("pelbo.log.bak"), before);
    EXPECT_EQ(ReadBytes("pelbo.log"), "second line\r\n" + LogLine("pelbo.log", kProcessed));
}

TEST_F(ProcessFileTest, OnlyRegularFilesAreTouched) {
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    EXPECT_EQ(FailureOf("fifo", 0, 0), 75);
    EXPECT_EQ(FailureOf("folder", 0, 0), 75);
    EXPECT_EQ(FailureOf("missing", 0, 0), 53);
    EXPECT_FALSE(Exists("pelbo.log"));
    EXPECT_FALSE(Exists("fifo.bak"));
    EXPECT_FALSE(Exists("folder.bak"));
}

TEST_F(ProcessFileTest, NegativeSkipIsRefusedBeforeAnythingChanges) {
    WriteBytes("f", "0123456789");
    EXPECT_EQ(FailureOf("f", -1, 0), 5);
    EXPECT_EQ(ReadBytes("f"), "0123456789");
    EXPECT_FALSE(Exists("f.bak"));
    EXPECT_FALSE(Exists("pelbo.log"));
}

// A name of 252 to 255 bytes leaves no room for ".bak": with no backup possible, the file is
// refused, trimmed or not, before anything is written.
TEST_F(ProcessFileTest, ANameWithNoRoomForTheBackupIsRefusedBeforeAnythingChanges) {
    for (const std::size_t length : {std::size_t{252}, std::size_t{255}}) {
        const std::string name(length, 'n');
        SCOPED_TRACE(length);
        WriteBytes(name, "0123456789");
        EXPECT_EQ(FailureOf(name, 3, 0), 52);
        EXPECT_EQ(FailureOf(name, 20, 0), 52);
        EXPECT_EQ(ReadBytes(name), "0123456789");
        ASSERT_EQ(::unlink(name.c_str()), 0);
        EXPECT_TRUE(std::filesystem::is_empty(".")) << "something was left beside the file";
    }
}

TEST_F(ProcessFileTest, ALinkIsReplacedByAFileAndItsTargetStaysAsItWas) {
    WriteBytes("target", "0123456789");
    ASSERT_EQ(::symlink("target", "link"), 0);
    Process("link", 3, 0);
    EXPECT_EQ(ReadBytes("target"), "0123456789");
    EXPECT_EQ(ReadBytes("link"), "3456789");
    struct stat info {};
    ASSERT_EQ(::lstat("link.bak", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes("link.bak"), "0123456789");
}

// A sparse file beyond 4 GiB: every offset and length must be 64-bit, and only the kept bytes
// are read, so this takes no time and no disk.
TEST_F(ProcessFileTest, HugeSparseFileWithSmallCrop) {
    const std::int64_t length = (std::int64_t{5} << 30) + 123;
    const std::string head = PatternBytes(4096, 7);
    const std::string tail = "the very end";
    const int fd = ::open("huge", O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, head.data(), head.size(), 0), 4096);
    ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), length - 12), 12);
    ::close(fd);

    EXPECT_EQ(Process("huge", 100, 1000), 1000);
    EXPECT_EQ(ReadBytes("huge"), head.substr(100, 1000));

    // Without a crop the holes stay holes and the end is right.
    Process("huge.bak", 100, 0);
    struct stat info {};
    ASSERT_EQ(::stat("huge.bak", &info), 0);
    EXPECT_EQ(info.st_size, length - 100);
    EXPECT_LT(info.st_blocks * 512, 1 << 20);
    char end[12];
    const int check = ::open("huge.bak", O_RDONLY);
    ASSERT_EQ(::pread(check, end, sizeof end, length - 100 - 12), 12);
    ::close(check);
    EXPECT_EQ(std::string(end, sizeof end), tail);
}

// A name with control characters gives one log line that says what it is; every other name,
// backslashes and bytes that are no UTF-8 among them, is written byte for byte.
TEST_F(ProcessFileTest, ControlCharactersInANameCannotForgeLogLines) {
    const std::vector<std::pair<std::string, std::string>> names = {
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"forged\r\nother\t\t\tFile processed succesfully.",
         "forged\\r\\nother\\t\\t\\tFile processed succesfully."},
        {"bell\x07"
         "del\x7f"
         "\x1b[0m",
         "bell\\x07del\\x7F\\x1B[0m"},
        {"unit\x1f space", "unit\\x1F space"},
        {"back\\slash \xff\xfe caf\xc3\xa9", "back\\slash \xff\xfe caf\xc3\xa9"},
    };
    std::string expected;
    for (const auto& [name, shown] : names) {
        WriteBytes(name, "0123456789");
        Process(name, 4, 0);
        EXPECT_EQ(ReadBytes(name), "456789");
        expected += LogLine(shown, kProcessed);
    }
    EXPECT_EQ(ReadBytes("pelbo.log"), expected);
}

// The older backup is deleted only while the file is still there under its name: when the
// file has been replaced while the user was asked about a failed deletion, Retry deletes
// nothing, as the backup may be the only copy left.
TEST_F(ProcessFileTest, RetryDeletesNoBackupOnceTheFileIsGoneFromItsName) {
    WriteBytes("f", "0123456789");
    WriteBytes("f.bak", "the only copy");
    platform::faults::FailAt(platform::faults::Step::Delete, EIO);
    std::vector<std::string> titles;
    platform::SetDialogResponder([&](const platform::DialogRequest& request) {
        titles.push_back(request.title);
        if (titles.size() == 1) {
            // Meanwhile someone else moves the file away and puts another in its place.
            ::rename("f", "moved");
            WriteBytes("f", "another file");
            return platform::PromptAnswer::Retry;
        }
        return platform::PromptAnswer::Cancel;
    });
    EXPECT_EQ(FailureOf("f", 2, 0), 58);
    platform::faults::Clear();
    EXPECT_EQ(titles, (std::vector<std::string>{"Error# 57", "Error# 75"}));
    EXPECT_EQ(ReadBytes("f.bak"), "the only copy");
    EXPECT_EQ(ReadBytes("f"), "another file");
    EXPECT_EQ(ReadBytes("moved"), "0123456789");
}

}  // namespace

namespace {

// Files of someone's own under the hidden names a trim writes to: each stays as it was, and the
// trim takes the next free hidden name, which goes again once the file is in place.
struct OwnHiddenFiles {
    const char* name;
    std::vector<std::string> taken;  // hidden names of "file" made by the user
    bool trimmed;                    // false: every hidden name is taken
};

void PrintTo(const OwnHiddenFiles& c, std::ostream* out) {
    *out << c.name;
}

class HiddenNamesInUse : public ProcessFileTest,
                         public ::testing::WithParamInterface<OwnHiddenFiles> {};

TEST_P(HiddenNamesInUse, StayAsTheyWereAndTheTrimWritesElsewhere) {
    const auto& c = GetParam();
    WriteBytes("file", "0123456789");
    for (const auto& name : c.taken) {
        WriteBytes(name, "mine: " + name);
    }
    EXPECT_EQ(FailureOf("file", 2, 0), c.trimmed ? 0 : 58);
    EXPECT_EQ(ReadBytes("file"), c.trimmed ? "23456789" : "0123456789");
    for (const auto& name : c.taken) {
        EXPECT_EQ(ReadBytes(name), "mine: " + name);
    }
    std::set<std::string> hidden;
    for (const auto& name : testing_support::FolderEntries(".")) {
        if (name[0] == '.') {
            hidden.insert(name);
        }
    }
    EXPECT_EQ(hidden, std::set<std::string>(c.taken.begin(), c.taken.end()));
    EXPECT_FALSE(platform::Folder::Current().IsLeftover("file", "file.bak"))
        << "the trimmed file still carries the mark of a hidden file";
}

std::vector<std::string> EveryHiddenName() {
    std::vector<std::string> names = {".file.pelbo"};
    for (int choice = 1; choice < 16; ++choice) {
        names.push_back(".file.pelbo~" + std::to_string(choice));
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HiddenNamesInUse,
    ::testing::Values(OwnHiddenFiles{"None", {}, true},
                      OwnHiddenFiles{"TheFirst", {".file.pelbo"}, true},
                      OwnHiddenFiles{"TheFirstTwo", {".file.pelbo", ".file.pelbo~1"}, true},
                      OwnHiddenFiles{"Every", EveryHiddenName(), false}),
    [](const auto& test) { return std::string(test.param.name); });

// A link of someone's under the hidden name is neither followed nor removed.
TEST_F(ProcessFileTest, ALinkUnderTheHiddenNameStaysAndItsTargetIsUntouched) {
    WriteBytes("file", "0123456789");
    WriteBytes("target", "someone's");
    ASSERT_EQ(::symlink("target", ".file.pelbo"), 0);
    Process("file", 2, 0);
    EXPECT_EQ(ReadBytes("file"), "23456789");
    EXPECT_EQ(ReadBytes("target"), "someone's");
    struct stat info {};
    ASSERT_EQ(::lstat(".file.pelbo", &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

}  // namespace
