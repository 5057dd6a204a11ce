#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/copy_plan.h"
#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/splice_pipe.h"
#include "support/copy_to_new_file.h"
#include "support/errors.h"
#include "support/mount_namespace.h"
#include "support/temp_folder.h"

// Large ranges are spliced through one pipe that serves every copy of the process. A copy
// that fails or is refused half-way must not leave bytes in it for the next copy, and the
// read/write loop takes over where splice is refused.

namespace {

using platform::LargeCopy;
using platform::faults::Step;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kOffset = 1000;  // off the page grid, as most skips are
// Two pipefuls of a MiB and some bytes more: a fault at the second emptying still leaves a
// part to copy after it.
constexpr std::int64_t kCount = 2 * kMiB + 77;

// Copies the range from "source" into a new file `target`; the platform error number, or 0.
platform::ErrorNumber Copy(const std::string& target, const platform::CopyProgress& progress = {}) {
    return testing_support::CopyToNewFile("source", kOffset, kCount, target, progress);
}

std::string Expected(const std::string& bytes) {
    return bytes.substr(kOffset, kCount);
}

class PipeCopy : public ::testing::Test {
protected:
    // Through the pipe, whatever this folder's file system would take.
    void SetUp() override {
        platform::SetCopyPlan(platform::CopyPlan{});
        WriteBytes("source", bytes_);
    }
    void TearDown() override {
        platform::faults::Clear();
        platform::SetLargeCopy(LargeCopy::Splice);
        platform::SetCopyPlan(std::nullopt);
    }

    // The copy's way is set, so no disk plays a part: the files are made in memory.
    TempFolder folder_{TempFolder::Place::InMemory};
    const std::string bytes_ = PatternBytes(static_cast<std::size_t>(kOffset + kCount + 500));
};

struct SpliceFault {
    const char* name;
    int callsToPass;  // the calls alternate: fill the pipe, empty it into the file
    int errnoValue;
    platform::ErrorNumber expected;  // 0: the copy goes on another way
};

class SpliceFaults : public PipeCopy, public ::testing::WithParamInterface<SpliceFault> {};

// A refused splice hands the rest to the loop; a failed one ends the copy with its error.
// Either way the next copy through the same process gets exactly its own bytes.
TEST_P(SpliceFaults, LeaveThePipeCleanForTheNextCopy) {
    const auto& c = GetParam();
    platform::faults::FailAt(Step::Splice, c.errnoValue, c.callsToPass);
    std::int64_t reported = 0;
    EXPECT_EQ(Copy("first",
                   [&](std::int64_t done) {
                       EXPECT_GT(done, reported);
                       reported = done;
                   }),
              c.expected);
    if (c.expected == 0) {
        EXPECT_EQ(reported, kCount);
        EXPECT_TRUE(ReadBytes("first") == Expected(bytes_));
    } else {
        EXPECT_LT(reported, kCount);
    }
    platform::faults::Clear();
    ASSERT_EQ(Copy("second"), 0);
    EXPECT_TRUE(ReadBytes("second") == Expected(bytes_));
}

// The target's write faults are met on the way out of the pipe as on every other way.
TEST_F(PipeCopy, AWriteFaultIsMetEmptyingThePipe) {
    platform::faults::FailAt(Step::Write, ENOSPC);
    EXPECT_EQ(Copy("first"), 61);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpliceFaults,
    ::testing::Values(SpliceFault{"refused_at_the_first_fill", 0, EINVAL, 0},
                      SpliceFault{"refused_with_the_pipe_full", 1, EINVAL, 0},
                      SpliceFault{"refused_after_a_first_mebibyte", 3, ENOSYS, 0},
                      SpliceFault{"not_supported_by_the_file_system", 0, EOPNOTSUPP, 0},
                      SpliceFault{"source_fails_to_read", 2, EIO, 57},
                      SpliceFault{"target_fails_with_the_pipe_full", 1, EIO, 57},
                      SpliceFault{"target_full_after_a_first_mebibyte", 3, ENOSPC, 61}),
    [](const auto& test) { return std::string(test.param.name); });

class ShrinkingSource : public PipeCopy, public ::testing::WithParamInterface<LargeCopy> {};

// Another program cuts the source short while it is copied: the copy ends with 62 rather
// than making up the missing bytes or waiting for them.
TEST_P(ShrinkingSource, EndsWithInputPastEndOfFile) {
    platform::SetLargeCopy(GetParam());
    bool cut = false;
    EXPECT_EQ(Copy("target",
                   [&](std::int64_t) {
                       if (!cut) {
                           cut = true;
                           std::filesystem::resize_file("source", kOffset + kMiB + kMiB / 2);
                       }
                   }),
              62);
    EXPECT_TRUE(cut);
    WriteBytes("source", bytes_);
    ASSERT_EQ(Copy("again"), 0);
    EXPECT_TRUE(ReadBytes("again") == Expected(bytes_));
}

INSTANTIATE_TEST_SUITE_P(BothWays, ShrinkingSource,
                         ::testing::Values(LargeCopy::Splice, LargeCopy::ReadWriteLoop),
                         [](const auto& test) {
                             return std::string(test.param == LargeCopy::Splice ? "splice"
                                                                                : "loop");
                         });

class DiskFull : public PipeCopy, public ::testing::WithParamInterface<LargeCopy> {};

// A real ENOSPC half-way, on a tmpfs smaller than the range; the copy after it, elsewhere,
// is whole.
TEST_P(DiskFull, EndsWithDiskFullAndTheNextCopyIsWhole) {
    platform::SetLargeCopy(GetParam());
    const std::string small = folder_.Path() + "/small";
    std::filesystem::create_directory(small);
    const std::string expected = Expected(bytes_);
    const int result = testing_support::InPrivateMountNamespace([&] {
        if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1M") != 0) {
            return 100;
        }
        if (Copy("small/target") != 61) {
            return 1;
        }
        if (std::filesystem::exists("small/target")) {
            return 2;
        }
        if (Copy("whole") != 0 || ReadBytes("whole") != expected) {
            return 3;
        }
        return 0;
    });
    if (result == -1) {
        GTEST_SKIP() << "this machine refuses a private mount namespace with a tmpfs";
    }
    EXPECT_EQ(result, 0) << "1 not disk full, 2 partial file left, 3 next copy wrong";
}

INSTANTIATE_TEST_SUITE_P(BothWays, DiskFull,
                         ::testing::Values(LargeCopy::Splice, LargeCopy::ReadWriteLoop),
                         [](const auto& test) {
                             return std::string(test.param == LargeCopy::Splice ? "splice"
                                                                                : "loop");
                         });

ino_t PipeInode(int fd) {
    struct stat info {};
    EXPECT_EQ(::fstat(fd, &info), 0);
    return info.st_ino;
}

// The pipe goes to no program this one starts, and a child made by fork() does not share it:
// bytes a child left behind would otherwise turn up in the parent's next copy.
TEST(SplicePipe, BelongsToThisProcessAlone) {
    platform::SplicePipe* pipe = platform::SplicePipe::Get();
    ASSERT_NE(pipe, nullptr);
    EXPECT_GE(pipe->Capacity(), std::size_t{64} << 10);
    for (const int fd : {pipe->ReadEnd(), pipe->WriteEnd()}) {
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    const ino_t parentPipe = PipeInode(pipe->WriteEnd());
    EXPECT_EQ(platform::SplicePipe::Get(), pipe);  // kept for the next copy

    const pid_t child = ::fork();
    if (child == 0) {
        platform::SplicePipe* own = platform::SplicePipe::Get();
        ::_exit(own != nullptr && PipeInode(own->WriteEnd()) != parentPipe ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child used its parent's pipe";
}

}  // namespace
