/*
 * Runs the file services on real files in a temporary folder: moving, deleting, measuring,
 * opening, writing logs and reading lines, and the handles these give out. Most checks go through
 * ErrorOf, which turns a raised error into its number and gives 0 if there was none. Failures that
 * a healthy disk does not produce are made in two ways: the fault plan fails a chosen step inside
 * the program, and a seccomp filter makes the system call itself fail. Fault plans are cleared
 * after each test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>

#include "platform/current_folder.h"
#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "support/errors.h"
#include "support/open_files.h"
#include "support/refused_calls.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

using Naming = platform::Folder::Naming;

// Drops the result at once, so that the lambdas given to ErrorOf test only whether opening
// succeeds.
void OpenLocked(const std::string& name) {
    platform::Folder::Current().OpenLocked(name);
}

const platform::Folder& Here() {
    // Built at the first call and kept until the process ends; later calls get the same object.
    static const platform::Folder here = platform::Folder::Current();
    return here;
}

class FileServices : public ::testing::Test {
protected:
    // A plan that was not used up would otherwise fail a call in the next test. This runs before
    // folder_ is destroyed, so removing the folder is not disturbed either.
    void TearDown() override { platform::faults::Clear(); }
    TempFolder folder_;
};

TEST_F(FileServices, MoveNeverReplacesAnExistingTarget) {
    WriteBytes("a", "first");
    WriteBytes("b", "second");
    // A taken target is an answer and not an error: Move returns it and leaves both files alone. A
    // missing source, as in the last check of this test, does raise an error.
    EXPECT_EQ(Here().Move("a", "b"), Naming::Taken);
    EXPECT_EQ(ReadBytes("a"), "first");
    EXPECT_EQ(ReadBytes("b"), "second");

    EXPECT_EQ(Here().Move("a", "c"), Naming::Done);
    EXPECT_FALSE(Exists("a"));
    EXPECT_EQ(ReadBytes("c"), "first");
    EXPECT_EQ(ErrorOf([] { Here().Move("a", "d"); }), 53);
}

TEST_F(FileServices, MoveRefusesADanglingLinkAtTheTarget) {
    WriteBytes("a", "first");
    // The link leads nowhere, so a test for existence that follows links would call the name free,
    // and a plain rename would then replace the link.
    ASSERT_EQ(::symlink("nowhere", "link"), 0);
    EXPECT_EQ(Here().Move("a", "link"), Naming::Taken);
    EXPECT_EQ(ReadBytes("a"), "first");
}

TEST_F(FileServices, DeleteRemovesFilesAndReportsMissingFilesAndFolders) {
    WriteBytes("present", "x");
    EXPECT_EQ(ErrorOf([] { Here().Delete("present"); }), 0);
    EXPECT_FALSE(Exists("present"));
    EXPECT_EQ(ErrorOf([] { Here().Delete("missing"); }), 53);
    EXPECT_EQ(ErrorOf([] { Here().Delete("no-folder/missing"); }), 76);
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    // On Linux, unlinking a folder fails with EISDIR, which is error 75.
    EXPECT_EQ(ErrorOf([] { Here().Delete("folder"); }), 75);
    EXPECT_TRUE(Exists("folder"));
}

TEST_F(FileServices, ChangeFolderToSomethingThatIsNoFolder) {
    WriteBytes("plain", "x");
    EXPECT_EQ(ErrorOf([] { platform::ChangeFolder("missing"); }), 76);
    // The name exists but is a plain file; for a change of folder that is the same "Path not
    // found" as a missing one.
    EXPECT_EQ(ErrorOf([] { platform::ChangeFolder("plain"); }), 76);
    ASSERT_EQ(::mkdir("sub", 0700), 0);
    platform::ChangeFolder("sub");
    EXPECT_EQ(platform::CurrentFolder(), folder_.Path() + "/sub");
}

TEST_F(FileServices, LengthIsSixtyFourBit) {
    const int fd = ::open("big", O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Extends the file without writing data, so the test needs hardly any disk space. The length
    // is 5,368,709,127; cut to 32 bits it would come out as 1,073,741,831.
    ASSERT_EQ(::ftruncate(fd, (off_t{5} << 30) + 7), 0);
    ::close(fd);
    EXPECT_EQ(Here().Length("big"), (std::int64_t{5} << 30) + 7);
    EXPECT_EQ(ErrorOf([] { Here().Length("missing"); }), 53);
}

TEST_F(FileServices, OnlyRegularFilesAreOpened) {
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    // None may block: a FIFO without a writer would hang a plain open for reading.
    EXPECT_EQ(ErrorOf([] { Here().OpenText("fifo"); }), 75);
    EXPECT_EQ(ErrorOf([] { Here().OpenText("folder"); }), 75);
    EXPECT_EQ(ErrorOf([] { Here().OpenText("/dev/null"); }), 75);
    EXPECT_EQ(ErrorOf([] { OpenLocked("fifo"); }), 75);
    EXPECT_EQ(ErrorOf([] { OpenLocked("/dev/null"); }), 75);
    EXPECT_EQ(ErrorOf([] { OpenLocked("missing"); }), 53);
    WriteBytes("plain", "x");
    ASSERT_EQ(::symlink("plain", "link"), 0);
    // The link is followed: what counts is that the file behind it is a regular one.
    EXPECT_EQ(ErrorOf([] { OpenLocked("link"); }), 0);
}

// A new log is made for everyone to read and write, less what the user's umask takes away.
TEST_F(FileServices, NewLogsGetTheBitsTheUmaskLeaves) {
    // The umask belongs to the whole process. It is put back before the first ASSERT, which could
    // leave the test early.
    const mode_t oldMask = ::umask(0);
    Here().AppendLog("created").Close();
    ::umask(027);
    Here().AppendLog("masked").Close();
    ::umask(oldMask);
    // With umask 0 all of 0666 stays; 027 takes write from the group and everything from others,
    // which leaves 0640.
    for (const auto& [name, bits] : {std::pair{"created", 0666u}, std::pair{"masked", 0640u}}) {
        struct stat info {};
        ASSERT_EQ(::stat(name, &info), 0);
        EXPECT_EQ(info.st_mode & 07777, bits) << name;
    }
}

TEST_F(FileServices, TextLinesEndWithCrLf) {
    {
        auto out = Here().AppendLog("t.txt");
        out.WriteLine("one");
        out.WriteLine("");
        // The literal is split because a hex escape takes in every hex digit that follows: the
        // "be" of "ben" would become part of \xBC.
        out.WriteLine(
            "dr\xC3\xBC"
            "ben");
        out.Close();
    }
    EXPECT_EQ(ReadBytes("t.txt"),
              "one\r\n\r\ndr\xC3\xBC"
              "ben\r\n");
    {
        // A second opening of the same log continues after its last line and keeps what is there.
        auto more = Here().AppendLog("t.txt");
        more.WriteLine("four");
        more.Close();
    }
    EXPECT_EQ(ReadBytes("t.txt"),
              "one\r\n\r\ndr\xC3\xBC"
              "ben\r\nfour\r\n");
}

TEST_F(FileServices, TextReaderReadsLinesThenReportsTheEnd) {
    // Five lines: both kinds of line break count, also mixed, and the last line needs none. Only a
    // sixth read finds the end and raises 62.
    WriteBytes("t.txt", "crlf\r\nlf\n\n\r\nlast without end");
    auto in = Here().OpenText("t.txt");
    EXPECT_EQ(in.ReadLine(), "crlf");
    EXPECT_EQ(in.ReadLine(), "lf");
    EXPECT_EQ(in.ReadLine(), "");  // a line break right after another
    EXPECT_EQ(in.ReadLine(), "");
    EXPECT_EQ(in.ReadLine(), "last without end");
    EXPECT_EQ(ErrorOf([&] { in.ReadLine(); }), 62);

    // A file without a byte has no line at all, not one empty line, so the first read already
    // fails.
    WriteBytes("empty.txt", "");
    auto empty = Here().OpenText("empty.txt");
    EXPECT_EQ(ErrorOf([&] { empty.ReadLine(); }), 62);
    EXPECT_EQ(ErrorOf([] { Here().OpenText("missing.txt"); }), 53);
}

TEST_F(FileServices, LongLinesCrossReadChunks) {
    const std::string line(10000, 'x');
    // The second line is one character longer, so bytes lost, repeated or carried over from the
    // first would show.
    WriteBytes("t.txt", line + "\r\n" + line + "y\r\n");
    auto in = Here().OpenText("t.txt");
    EXPECT_EQ(in.ReadLine(), line);
    EXPECT_EQ(in.ReadLine(), line + "y");
}

TEST_F(FileServices, FaultSeamFailsTheChosenCall) {
    WriteBytes("a", "x");
    // The last argument is the number of calls let through first: the move to "b" passes and the
    // next one fails. ENOSPC comes out as 61.
    platform::faults::FailAt(platform::faults::Step::Rename, ENOSPC, 1);
    Here().Move("a", "b");  // the first call passes
    EXPECT_EQ(ErrorOf([] { Here().Move("b", "c"); }), 61);
    EXPECT_TRUE(Exists("b"));
    Here().Move("b", "c");  // the plan is used up
    EXPECT_TRUE(Exists("c"));
}

// close() itself failing: an I/O error is reported, an interruption is not (the descriptor
// is gone all the same).
TEST_F(FileServices, WhatCloseReportsIsPassedOnButAnInterruption) {
    for (const auto& [error, expected] : {std::pair{EIO, 57}, std::pair{EINTR, 0}}) {
        // The lambda sums up its outcome as a number, and the expectations are checked outside,
        // where the filter is not in force.
        const int result = testing_support::WithRefusedCalls({{SYS_close, error}}, [&] {
            auto out = Here().AppendLog("closed");
            const auto failure = testing_support::ErrorOf([&] { out.Close(); });
            if (failure == expected) {
                return 0;
            }
            return failure == 0 ? 1 : 2;
        });
        if (result == testing_support::kNoFilter) {
            GTEST_SKIP() << "this machine refuses a seccomp filter";
        }
        EXPECT_EQ(result, 0) << "errno " << error << ": 1 no failure, 2 another failure";
    }
}

TEST_F(FileServices, AFailedCloseIsReported) {
    auto out = Here().AppendLog("t.txt");
    platform::faults::FailAt(platform::faults::Step::Close, EIO);
    EXPECT_EQ(ErrorOf([&] { out.Close(); }), 57);
    // The handle counts as closed even though closing failed, so the descriptor is not closed a
    // second time.
    EXPECT_FALSE(out.IsOpen());
}

// Each call the file services make failing with an I/O error: the error is reported, never
// taken for success, and a new file whose rights cannot be set is taken away again.
TEST_F(FileServices, FailedCallsAreReported) {
    WriteBytes("in.txt", "line\r\n");
    struct Row {
        const char* what;
        testing_support::RefusedCall refusal;
        std::function<void()> call;
    };
    // Opened before any refusal: fstat runs once more for Length(). Another file, as in.txt is
    // opened locked below.
    WriteBytes("held.txt", "line\r\n");
    auto held = testing_support::OpenToRead("held.txt");
    EXPECT_EQ(held.Length(), 6);
    // For newfstatat, argument 3 counted from zero is the flags, and AT_EMPTY_PATH there marks a
    // question about an open descriptor. "held.txt" is opened beforehand so that its row reaches
    // the fstat in Length() and does not fail while opening.
    const Row rows[] = {
        {"unlink", {SYS_unlinkat, EIO}, [] { Here().Delete("in.txt"); }},
        {"fstat at open",
         {SYS_newfstatat, EIO, 3, AT_EMPTY_PATH, true},
         [] { testing_support::OpenToRead("in.txt"); }},
        {"fstat for the length",
         {SYS_newfstatat, EIO, 3, AT_EMPTY_PATH, true},
         [&] { held.Length(); }},
        {"pread",
         {SYS_pread64, EIO},
         [] {
             char byte = 0;
             testing_support::OpenToRead("in.txt").ReadAt(&byte, 1, 0);
         }},
        {"the new file's ACL",
         {SYS_fremovexattr, EIO},
         [] { testing_support::CreateToWrite("new"); }},
        {"ftruncate",
         {SYS_ftruncate, EIO},
         [] { testing_support::CreateToWrite("cut").SetLength(0); }},
        {"read of a line", {SYS_read, EIO}, [] { Here().OpenText("in.txt").ReadLine(); }},
    };
    // The rows build on each other: "in.txt" must survive the refused unlink of the first row,
    // because later rows open it.
    for (const Row& row : rows) {
        const int result = testing_support::WithRefusedCalls({row.refusal}, [&] {
            const int number = ErrorOf(row.call);
            // 57 is what EIO becomes. Any other number means that the call failed for a reason the
            // row did not intend.
            return number == 57 ? 0 : number == 0 ? 1 : 2;
        });
        if (result == testing_support::kNoFilter) {
            GTEST_SKIP() << "this machine refuses a seccomp filter";
        }
        EXPECT_EQ(result, 0) << row.what << ": 1 no failure, 2 another failure";
    }
    // The file had been created when removing its ACL was refused, so it can be missing here only
    // because it was deleted again.
    EXPECT_FALSE(Exists("new"));
    EXPECT_TRUE(Exists("in.txt"));
}

// A moved-from handle no longer owns the descriptor; assigning over an open handle closes
// the descriptor it held.
TEST_F(FileServices, MovingAHandleMovesTheDescriptor) {
    WriteBytes("a", "A");
    WriteBytes("b", "B");
    auto a = testing_support::OpenToRead("a");
    auto b = testing_support::OpenToRead("b");
    // Kept as a bare number, since after the assignment b no longer knows its old descriptor.
    const int oldOfB = b.Descriptor();
    const platform::FileId idOfA = a.Id();
    // Were the ids equal, the later check that b has the id of a would prove nothing.
    ASSERT_NE(idOfA, b.Id());
    b = std::move(a);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(b.Name(), "a");
    EXPECT_EQ(b.Id(), idOfA);
    // F_GETFD fails only on a number that is not open, so -1 shows that the assignment closed it.
    // Nothing is opened in between that could take the number again.
    EXPECT_EQ(::fcntl(oldOfB, F_GETFD), -1);
    char byte = 0;
    EXPECT_EQ(b.ReadAt(&byte, 1, 0), 1u);
    EXPECT_EQ(byte, 'A');

    platform::ByteReader c(std::move(b));
    EXPECT_FALSE(b.IsOpen());
    EXPECT_EQ(c.Name(), "a");
    EXPECT_EQ(c.Id(), idOfA);
    EXPECT_EQ(c.ReadAt(&byte, 1, 0), 1u);
    b.Close();  // a moved-from handle closes nothing
    // Reads once more after b.Close(): had b kept the descriptor number, that call would have
    // closed the file under c.
    EXPECT_EQ(c.ReadAt(&byte, 1, 0), 1u);
}

}  // namespace
