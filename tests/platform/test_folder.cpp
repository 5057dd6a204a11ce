#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/errors.h"
#include "platform/folder.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace {

using platform::Folder;
using testing_support::ErrorOf;
using testing_support::Exists;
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
    run.Rename("file", "renamed");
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

// A leftover under a hidden name is removed only by whoever holds the lock of the file it is
// for; without it, another run may be writing it.
TEST_F(FolderSteps, AHiddenLeftoverIsReplacedOnlyUnderTheLock) {
    WriteBytes(".new", "left by a killed run");
    const Folder here = Folder::Current();
    EXPECT_EQ(ErrorOf([&] { here.CreateHidden(".new", false); }), 55);
    EXPECT_EQ(ReadBytes(".new"), "left by a killed run");
    auto writer = here.CreateHidden(".new", true);
    writer.Close();
    EXPECT_EQ(ReadBytes(".new"), "");
    struct stat info {};
    ASSERT_EQ(::stat(".new", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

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
    EXPECT_EQ(ErrorOf([&] { here.Rename("b", "c"); }), 58);
}

}  // namespace
