#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <set>
#include <string>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/replacement.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::FolderEntries;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// What is left of a cut line is what the next call reads.
TEST(BoundedLines, ALineBeyondTheLimitComesBackCutOneBytePastIt) {
    const TempFolder folder;
    WriteBytes("t.txt", "four\r\n123456\r\nnext\r\n");
    auto in = platform::Folder::Current().OpenText("t.txt");
    EXPECT_EQ(in.ReadLine(4), "four");
    EXPECT_EQ(in.ReadLine(4), "12345");
    EXPECT_EQ(in.ReadLine(4), "6");
    EXPECT_EQ(in.ReadLine(4), "next");
    WriteBytes("u.txt", "12345");
    auto unended = platform::Folder::Current().OpenText("u.txt");
    EXPECT_EQ(unended.ReadLine(4), "12345");
    EXPECT_EQ(ErrorOf([&] { unended.ReadLine(4); }), 62);
}

// Without a limit a line of any length is read whole; with one, reading stops just past it.
// The line is a hole, read as zero bytes: as long a line, with nothing written to the disk.
TEST(BoundedLines, AFiftyMiBLineIsReadWholeOrCutAtTheLimit) {
    const TempFolder folder;
    const std::string huge(50 << 20, '\0');
    testing_support::WriteSparseFile("t.txt", (50 << 20) + 5, {{50 << 20, "\nend\n"}});
    auto in = platform::Folder::Current().OpenText("t.txt");
    EXPECT_EQ(in.ReadLine(), huge);
    EXPECT_EQ(in.ReadLine(), "end");
    auto cut = platform::Folder::Current().OpenText("t.txt");
    EXPECT_EQ(cut.ReadLine(4096).size(), 4097u);
}

TEST(Replacement, TakesTheNamesPlaceOnlyOnCommit) {
    const TempFolder folder;
    WriteBytes("t.ini", "old\r\n");
    {
        auto dropped = platform::TextReplacement::Begin("t.ini");
        dropped.WriteLine("never");
    }
    EXPECT_EQ(ReadBytes("t.ini"), "old\r\n");
    auto kept = platform::TextReplacement::Begin("t.ini");
    kept.WriteLine("new");
    kept.WriteLine("");
    EXPECT_EQ(ReadBytes("t.ini"), "old\r\n");
    kept.Commit();
    EXPECT_EQ(ReadBytes("t.ini"), "new\r\n\r\n");
    EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"t.ini"}));
}

// A replacement of "t.ini" in a child killed once its temporary file has its name; returns
// that name, empty when the child was not killed there.
std::string LeftoverOfAKilledReplacement() {
    const std::set<std::string> before = FolderEntries(".");
    const pid_t child = ::fork();
    if (child == 0) {
        platform::faults::KillAt(platform::faults::Step::Rename);
        try {
            auto replacement = platform::TextReplacement::Begin("t.ini");
            replacement.WriteLine("half");
            replacement.Commit();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    for (const auto& name : FolderEntries(".")) {
        if (before.count(name) == 0 && WIFSIGNALED(status)) {
            return name;
        }
    }
    return "";
}

// Only a leftover of this file's replacement, made by the program and untouched for a minute,
// goes; someone's own file under such a name stays, however old.
TEST(Replacement, RemovesOldLeftoversOfItsOwnOnly) {
    const TempFolder folder;
    const std::string lookAlikes[] = {".t.ini.abcdefgh", ".u.ini.abcdefgh", ".t.ini.toolongname",
                                      "t.ini.abcdefgh"};
    for (const auto& name : lookAlikes) {
        WriteBytes(name, "x");
    }
    const std::string old = LeftoverOfAKilledReplacement();
    const std::string fresh = LeftoverOfAKilledReplacement();
    ASSERT_FALSE(old.empty() || fresh.empty()) << "no replacement was killed with a leftover";
    const timespec anHourAgo{::time(nullptr) - 3600, 0};
    const timespec keepAccess[2] = {{0, UTIME_OMIT}, anHourAgo};
    const timespec bothOld[2] = {anHourAgo, anHourAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, old.c_str(), keepAccess, 0), 0);
    for (const auto& name : lookAlikes) {
        ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), bothOld, 0), 0);
    }
    auto replacement = platform::TextReplacement::Begin("t.ini");
    replacement.Commit();
    EXPECT_EQ(FolderEntries("."),
              (std::set<std::string>{"t.ini", fresh, ".t.ini.abcdefgh", ".u.ini.abcdefgh",
                                     ".t.ini.toolongname", "t.ini.abcdefgh"}));
}

// A link another user made is not followed, also where it was put there after the settings'
// place was chosen: the replacement fails as for a file this user may not write.
TEST(Replacement, RefusesALinkOfAnotherUser) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to make a link of another user";
    }
    const TempFolder folder;
    WriteBytes("victim", "root's own\n");
    ASSERT_EQ(::symlink("victim", "t.ini"), 0);
    ASSERT_EQ(::lchown("t.ini", 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(ErrorOf([] { platform::TextReplacement::Begin("t.ini"); }), 70);
    EXPECT_EQ(ReadBytes("victim"), "root's own\n");
    EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"t.ini", "victim"}));
}

TEST(Replacement, MakesAFileThatWasNotThereAndRefusesAFolderAtTheName) {
    const TempFolder folder;
    auto fresh = platform::TextReplacement::Begin("t.ini");
    fresh.WriteLine("line");
    fresh.Commit();
    EXPECT_EQ(ReadBytes("t.ini"), "line\r\n");
    ASSERT_EQ(::mkdir("d.ini", 0700), 0);
    EXPECT_EQ(ErrorOf([] { platform::TextReplacement::Begin("d.ini"); }), 75);
    EXPECT_EQ(ErrorOf([] { platform::TextReplacement::Begin("missing/t.ini"); }), 76);
}

}  // namespace
