#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/folder.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace {

using platform::Folder;
using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::FolderEntries;
using testing_support::MarkAsHidden;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

class FolderSteps : public ::testing::Test {
protected:
    testing_support::TempFolder folder_;
};

// Names opened before the folder moves still resolve in it.
TEST_F(FolderSteps, AnOpenFolderStaysTheFolderWhenItMoves) {
    ASSERT_EQ(::mkdir("run", 0700), 0);
    WriteBytes("run/file", "inside");
    const Folder run = Folder::Open("run");
    ASSERT_EQ(::rename("run", "moved"), 0);
    ASSERT_EQ(::mkdir("run", 0700), 0);
    WriteBytes("run/file", "impostor");
    EXPECT_EQ(run.Move("file", "renamed"), Folder::Naming::Done);
    EXPECT_EQ(ReadBytes("moved/renamed"), "inside");
    EXPECT_EQ(ReadBytes("run/file"), "impostor");
    EXPECT_EQ(ErrorOf([] { Folder::Open("missing"); }), 76);
}

TEST_F(FolderSteps, TheLogIsNeverOpenedThroughALinkOrAsAnythingButAFile) {
    WriteBytes("private", "mine");
    ASSERT_EQ(::symlink("private", "link"), 0);
    ASSERT_EQ(::symlink("nowhere", "dangling"), 0);
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    const Folder here = Folder::Current();
    for (const char* name : {"link", "dangling", "fifo", "folder"}) {
        EXPECT_EQ(ErrorOf([&] { here.AppendLog(name); }), 75) << name;
    }
    EXPECT_EQ(ReadBytes("private"), "mine");
    EXPECT_FALSE(Exists("nowhere"));

    auto log = here.AppendLog("log");
    log.WriteLine("one");
    log.Close();
    EXPECT_EQ(ReadBytes("log"), "one\r\n");
}

// The lock belongs to the open file: a second opening, as another run makes it, is refused
// while the first is open, and the lock goes with the file when it is renamed.
TEST_F(FolderSteps, ALockedFileIsRefusedToASecondOpeningUntilItIsClosed) {
    WriteBytes("file", "bytes");
    const Folder here = Folder::Current();
    {
        auto first = here.OpenLocked("file");
        EXPECT_TRUE(first.Locked());
        EXPECT_EQ(ErrorOf([&] { here.OpenLocked("file"); }), 55);
        ASSERT_EQ(::rename("file", "moved"), 0);
        EXPECT_EQ(ErrorOf([&] { here.OpenLocked("moved"); }), 55);
        ASSERT_EQ(::rename("moved", "file"), 0);
    }
    EXPECT_EQ(ErrorOf([&] { here.OpenLocked("file"); }), 0);
}

// A hidden file is the program's by its mark, which it has from its first instant.
TEST_F(FolderSteps, AHiddenFileIsMarkedAsTheProgramsUntilUnmarked) {
    const Folder here = Folder::Current();
    auto writer = here.CreateHidden(".new", "backup", false);
    ASSERT_TRUE(writer.has_value());
    EXPECT_TRUE(here.IsLeftover(".new", "backup"));
    writer->WriteAt("content", 7, 0);
    writer->Close();
    EXPECT_TRUE(here.IsLeftover(".new", "backup")) << "writing took the mark off";
    struct stat info {};
    ASSERT_EQ(::stat(".new", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    here.Unmark(".new");
    EXPECT_FALSE(here.IsLeftover(".new", "backup"));
}

// What is under a hidden name already: only a leftover of the program's is removed, and only
// by a caller who holds a lock that keeps other runs off the name; the rest stays, and
// nothing is created.
struct TakenName {
    const char* name;
    std::function<void()> make;  // puts something at ".new"
    bool mayClear;
    bool cleared;
};

class HiddenNameTaken : public FolderSteps, public ::testing::WithParamInterface<TakenName> {};

void MarkedLeftover() {
    auto left = Folder::Current().CreateHidden(".new", "backup", false);
    left->WriteAt("left", 4, 0);
    left->Close();
}

TEST_P(HiddenNameTaken, IsClearedOnlyForALeftoverOfTheProgramsUnderALock) {
    const auto& c = GetParam();
    WriteBytes("elsewhere", "someone's");
    c.make();
    struct stat before {};
    ASSERT_EQ(::lstat(".new", &before), 0);
    const Folder here = Folder::Current();
    auto writer = here.CreateHidden(".new", "backup", c.mayClear);
    EXPECT_EQ(writer.has_value(), c.cleared);
    struct stat after {};
    ASSERT_EQ(::lstat(".new", &after), 0);
    if (c.cleared) {
        EXPECT_TRUE(S_ISREG(after.st_mode) && after.st_size == 0) << "not the new file";
    } else {
        EXPECT_TRUE(after.st_ino == before.st_ino && after.st_mode == before.st_mode &&
                    after.st_size == before.st_size)
            << "what was there changed";
    }
    EXPECT_EQ(ReadBytes("elsewhere"), "someone's");
    if (Exists("backup")) {
        EXPECT_EQ(ReadBytes("backup"), "the old file");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, HiddenNameTaken,
    ::testing::Values(TakenName{"MarkedLeftoverUnderALock", MarkedLeftover, true, true},
                      TakenName{"MarkedLeftoverWithoutALock", MarkedLeftover, false, false},
                      TakenName{"SecondNameOfTheBackup",
                                [] {
                                    WriteBytes("backup", "the old file");
                                    ASSERT_EQ(::link("backup", ".new"), 0);
                                },
                                true, true},
                      TakenName{"SomeonesOwnFile", [] { WriteBytes(".new", "mine"); }, true, false},
                      TakenName{"LinkToSomeonesFile",
                                [] { ASSERT_EQ(::symlink("elsewhere", ".new"), 0); }, true, false},
                      TakenName{"Folder", [] { ASSERT_EQ(::mkdir(".new", 0700), 0); }, true,
                                false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(FolderSteps, NamingStepsNeverReplaceUnlessAsked) {
    using Naming = Folder::Naming;
    WriteBytes("a", "first");
    WriteBytes("b", "second");
    const Folder here = Folder::Current();
    EXPECT_EQ(here.Link("a", "b"), Naming::Taken);
    EXPECT_EQ(here.Move("a", "b"), Naming::Taken);
    EXPECT_EQ(ReadBytes("b"), "second");

    EXPECT_EQ(here.Link("a", "c"), Naming::Done);
    EXPECT_EQ(ReadBytes("c"), "first");
    ASSERT_TRUE(here.Exchange("a", "b"));
    EXPECT_EQ(ReadBytes("a"), "second");
    EXPECT_EQ(ReadBytes("b"), "first");
    here.Replace("a", "b");
    EXPECT_FALSE(Exists("a"));
    EXPECT_EQ(ReadBytes("b"), "second");
    EXPECT_EQ(here.Move("b", "c"), Naming::Taken);
    EXPECT_EQ(ReadBytes("c"), "first");
}

// The same steps with the first name in another folder of the file system.
TEST_F(FolderSteps, NamingStepsTakeTheirFirstNameFromAnotherFolder) {
    using Naming = Folder::Naming;
    ASSERT_EQ(::mkdir("own", 0700), 0);
    WriteBytes("own/new", "new");
    WriteBytes("file", "old");
    const Folder here = Folder::Current();
    const Folder own = Folder::Open("own");
    ASSERT_TRUE(here.Exchange(own, "new", "file"));
    EXPECT_EQ(ReadBytes("file"), "new");
    EXPECT_EQ(ReadBytes("own/new"), "old");
    EXPECT_EQ(here.Move(own, "new", "file"), Naming::Taken);
    EXPECT_EQ(here.Move(own, "new", "moved"), Naming::Done);
    EXPECT_EQ(ReadBytes("moved"), "old");
    WriteBytes("own/other", "other");
    here.Replace(own, "other", "file");
    EXPECT_EQ(ReadBytes("file"), "other");
    EXPECT_FALSE(Exists("own/other"));
}

// The folder of a run's own is made empty and for this user alone. One a killed run left is
// cleared of what runs leave there, marked new files and second names of old files, also in
// the folders of its own in it, and made afresh; one holding anything else, a file of someone
// else's or with other rights stays as it is, and none is made.
TEST_F(FolderSteps, TheFolderOfARunsOwnIsMadeAfreshOrNotAtAll) {
    const Folder here = Folder::Current();
    auto own = here.MakeOwnFolder("own");
    ASSERT_TRUE(own.has_value());
    struct stat info {};
    ASSERT_EQ(::stat("own", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    own.reset();
    here.RemoveFolder("own");
    EXPECT_FALSE(Exists("own"));

    // Left by a killed run: a marked new file, and the old file of a trim between its exchange
    // and the removal of its hidden name, whose backup holds it too; in the folder itself, or
    // in the folders of their own that its threads made in it.
    WriteBytes("old.bak", "old");
    for (const auto& [newIn, oldIn] :
         {std::pair<std::string, std::string>{"own", "own"}, {"own/1", "own/2"}}) {
        SCOPED_TRACE("left in " + newIn + " and " + oldIn);
        for (const auto& folder : {std::string("own"), newIn, oldIn}) {
            ASSERT_TRUE(Exists(folder) || ::mkdir(folder.c_str(), 0700) == 0) << folder;
        }
        WriteBytes(newIn + "/.new.pelbo", "new");
        MarkAsHidden(newIn + "/.new.pelbo");
        ASSERT_EQ(::link("old.bak", (oldIn + "/.old.pelbo").c_str()), 0);
        EXPECT_TRUE(here.MakeOwnFolder("own").has_value());
        EXPECT_EQ(FolderEntries("own"), std::set<std::string>{});
        EXPECT_EQ(ReadBytes("old.bak"), "old");
        here.RemoveFolder("own");
    }

    // In one of those, a file with no other name, or a folder that is not of the run's own:
    // everything stays.
    for (const mode_t mode : {0700u, 0755u}) {
        ASSERT_EQ(::mkdir("own", 0700), 0);
        ASSERT_EQ(::mkdir("own/1", mode), 0);
        WriteBytes("own/1/.only.pelbo", "only");
        if (mode == 0755) {
            MarkAsHidden("own/1/.only.pelbo");
        }
        EXPECT_FALSE(here.MakeOwnFolder("own").has_value());
        EXPECT_EQ(ReadBytes("own/1/.only.pelbo"), "only");
        ASSERT_EQ(::unlink("own/1/.only.pelbo"), 0);
        ASSERT_EQ(::rmdir("own/1"), 0);
        ASSERT_EQ(::rmdir("own"), 0);
    }

    // A file with no other name, unmarked: it may be all that is left of something.
    ASSERT_EQ(::mkdir("own", 0700), 0);
    WriteBytes("own/.only.pelbo", "only");
    EXPECT_FALSE(here.MakeOwnFolder("own").has_value());
    EXPECT_EQ(ReadBytes("own/.only.pelbo"), "only");
    ASSERT_EQ(::unlink("own/.only.pelbo"), 0);
    ASSERT_EQ(::rmdir("own"), 0);

    ASSERT_EQ(::mkdir("own", 0755), 0);
    EXPECT_FALSE(here.MakeOwnFolder("own").has_value());
    EXPECT_TRUE(Exists("own"));
    ASSERT_EQ(::rmdir("own"), 0);

    WriteBytes("own", "a file of the user's");
    EXPECT_FALSE(here.MakeOwnFolder("own").has_value());
    EXPECT_EQ(ReadBytes("own"), "a file of the user's");
}

}  // namespace
