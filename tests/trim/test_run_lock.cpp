#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/faults.h"
#include "support/dialogs.h"
#include "support/errors.h"
#include "support/log_lines.h"
#include "support/refused_calls.h"
#include "support/temp_folder.h"
#include "trim/run_folder.h"
#include "trim/trim.h"

// One run at a time in a folder: a run holds the folder's log locked from its start to its
// end, and a second run there, in another process, is refused before it changes anything.

namespace {

using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::kNoFilter;
using testing_support::kProcessed;
using testing_support::LogLine;
using testing_support::ReadBytes;
using testing_support::RefusedCall;
using testing_support::WriteBytes;

void Trim(const std::string& name) {
    std::string fileName = name;
    std::int32_t skip = 2;
    std::int32_t crop = 0;
    Code::ProcessFile(fileName, skip, crop);
}

// A run in a child process that trims "a", then waits with the folder held until told to end.
class RunInAnotherProcess {
public:
    RunInAnotherProcess() {
        if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            char go = 0;
            try {
                Code::RunFolderScope run;
                Trim("a");
                if (::write(toParent_[1], "w", 1) != 1 || ::read(toChild_[0], &go, 1) != 1) {
                    ::_exit(3);
                }
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        char working = 0;
        EXPECT_EQ(::read(toParent_[0], &working, 1), 1) << "the first run did not get going";
    }
    // Ends the run; true when it went well.
    bool End() {
        if (child_ <= 0 || ::write(toChild_[1], "e", 1) != 1) {
            return false;
        }
        int status = 0;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ~RunInAnotherProcess() {
        End();
        for (const int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]}) {
            ::close(fd);
        }
    }

private:
    int toParent_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
    pid_t child_ = -1;
};

TEST(RunLock, ASecondRunInTheFolderIsRefusedUntilTheFirstEnds) {
    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;  // none expected
    WriteBytes("a", "0123456789");
    WriteBytes("b", "0123456789");
    RunInAnotherProcess first;

    // Nothing of the folder changes: the first run's trim stays as it is.
    EXPECT_EQ(ErrorOf([] { Code::RunFolderScope run; }), 55);
    EXPECT_EQ(ReadBytes("a"), "23456789");
    EXPECT_EQ(ReadBytes("a.bak"), "0123456789");
    EXPECT_EQ(ReadBytes("b"), "0123456789");
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed));

    ASSERT_TRUE(first.End());
    {
        Code::RunFolderScope run;
        Trim("b");
    }
    EXPECT_EQ(ReadBytes("b"), "23456789");
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed) + LogLine("b", kProcessed));
}

// A user whose run works in a folder shared with another user keeps that user's run out too.
TEST(RunLock, ARunOfAnotherUserInASharedFolderIsRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to act as the user nobody as well";
    }
    testing_support::TempFolder folder;
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    ASSERT_EQ(::mkdir("shared", 01777), 0);
    ASSERT_EQ(::chmod("shared", 01777), 0);  // past the umask: as /tmp
    ASSERT_EQ(::chdir("shared"), 0);
    WriteBytes("a", "0123456789");
    WriteBytes("pelbo.log", "");
    ASSERT_EQ(::chmod("pelbo.log", 0666), 0);  // the folder's users may all log there
    {
        Code::RunFolderScope run;
        const pid_t child = ::fork();
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(2);
            }
            ::_exit(ErrorOf([] { Code::RunFolderScope second; }) == 55 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "nobody's run was not refused with 55";
    }
    EXPECT_EQ(ReadBytes("a"), "0123456789");
    ASSERT_EQ(::chdir(".."), 0);
}

// The run that trims its own log holds the old one and the new one: a second run is refused
// whichever of the two it opens.
TEST(RunLock, ARunThatTrimmedItsOwnLogStillHoldsTheFolder) {
    testing_support::TempFolder folder;
    WriteBytes("pelbo.log", "earlier line\r\n");
    Code::RunFolderScope run;
    Trim("pelbo.log");
    ASSERT_TRUE(Exists("pelbo.log.bak"));
    for (const char* log : {"pelbo.log", "pelbo.log.bak"}) {
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(log, O_WRONLY | O_APPEND);
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            const bool refused = ::fcntl(fd, F_OFD_SETLK, &whole) != 0 && errno == EAGAIN;
            ::_exit(refused ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << log << " is not held";
    }
}

// Where the file system refuses locks, a run goes on without them: a refusal is not a lock
// held by another run. A leftover of a killed trim is cleared while either lock, the file's
// or the folder's, still keeps other runs off it; with neither, it stays as it is, and the
// trim writes under another hidden name.
struct LockRefusal {
    const char* name;
    std::vector<RefusedCall> calls;
    bool leftoverCleared;
};

void PrintTo(const LockRefusal& c, std::ostream* out) {
    *out << c.name;
}

class RefusedLocks : public ::testing::TestWithParam<LockRefusal> {};

constexpr RefusedCall kFlock(int error) {
    return {SYS_flock, error};
}
constexpr RefusedCall kRecordLock(int error) {
    return {SYS_fcntl, error, 1, F_OFD_SETLK};
}

// 0 when the trim of "a" in a child was killed with its new content written, not yet in place.
int KilledBeforeItsEnd() {
    const pid_t child = ::fork();
    if (child == 0) {
        platform::faults::KillAt(platform::faults::Step::Close);
        try {
            Trim("a");
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL ? 0 : 1;
}

TEST_P(RefusedLocks, AreNoRunHoldingTheFile) {
    const auto& c = GetParam();
    testing_support::TempFolder folder;
    WriteBytes("a", "0123456789");
    const int result = testing_support::WithRefusedCalls(c.calls, [] {
        if (KilledBeforeItsEnd() != 0 || !Exists(".a.pelbo")) {
            return 2;
        }
        try {
            Code::RunFolderScope run;
            Trim("a");
        } catch (...) {
            return 1;
        }
        return 0;
    });
    if (result == kNoFilter) {
        GTEST_SKIP() << "this machine refuses the system call filter";
    }
    ASSERT_NE(result, 2) << "the first trim was not killed before its end";
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadBytes("a"), "23456789");
    EXPECT_EQ(ReadBytes("a.bak"), "0123456789");
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed));
    EXPECT_EQ(Exists(".a.pelbo"), !c.leftoverCleared);
    EXPECT_FALSE(Exists(".a.pelbo~1"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedLocks,
    ::testing::Values(LockRefusal{"None", {}, true},
                      LockRefusal{"FileLockNoLocks", {kFlock(ENOLCK)}, true},
                      LockRefusal{"FileLockNotSupported", {kFlock(EOPNOTSUPP)}, true},
                      LockRefusal{"FolderLockNoLocks", {kRecordLock(ENOLCK)}, true},
                      LockRefusal{"FolderLockNotSupported", {kRecordLock(EOPNOTSUPP)}, true},
                      LockRefusal{"Both", {kFlock(ENOLCK), kRecordLock(ENOLCK)}, false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
