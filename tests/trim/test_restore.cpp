#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/errors.h"
#include "platform/faults.h"
#include "support/dialogs.h"
#include "support/errors.h"
#include "support/mount_namespace.h"
#include "support/temp_folder.h"
#include "trim/trim.h"

namespace {

using platform::faults::Step;
using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::FolderEntries;
using testing_support::InPrivateMountNamespace;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

struct FaultCase {
    const char* name;
    std::size_t length;  // above 1 MiB the copy goes through a buffer
    Step step;
    int errnoValue;
    int callsToPass;
    platform::ErrorNumber expected;
    bool logOpened = true;        // the failure came after the log was opened
    bool backupReplaced = false;  // ... after the older backup gave way to the new one
    bool lineWritten = false;     // ... after the log line went out
};

class FailedTrims : public ::testing::TestWithParam<FaultCase> {
protected:
    void TearDown() override { platform::faults::Clear(); }
    testing_support::TempFolder folder_;
    testing_support::ScriptedDialogs dialogs_;  // none expected
};

// Whatever step fails, the file is back under its own name with every byte, nothing
// half-written is left (not even under a hidden name), and the error reaches the caller. The
// older backup stays unless the failure came after the new content was in place. Only a log
// that fails to close after its line went out holds that line; any other log the trim made is
// gone again.
TEST_P(FailedTrims, PutTheFileBackAsItWas) {
    const auto& c = GetParam();
    const std::string bytes = PatternBytes(c.length);
    WriteBytes("file", bytes);
    WriteBytes("file.bak", "an older backup");
    platform::faults::FailAt(c.step, c.errnoValue, c.callsToPass);

    std::string name = "file";
    std::int32_t skip = 10;
    std::int32_t crop = 0;
    const platform::ErrorNumber number = ErrorOf([&] { Code::ProcessFile(name, skip, crop); });
    EXPECT_EQ(number, c.expected);
    EXPECT_TRUE(ReadBytes("file") == bytes);
    std::set<std::string> expected{"file"};
    // A log the trim created goes again when it holds no line.
    if (c.lineWritten) {
        expected.insert("pelbo.log");
        EXPECT_FALSE(ReadBytes("pelbo.log").empty());
    }
    if (!c.backupReplaced) {
        expected.insert("file.bak");
        EXPECT_EQ(ReadBytes("file.bak"), "an older backup");
    }
    EXPECT_EQ(FolderEntries("."), expected);
}

constexpr std::size_t kSmall = 5000;
constexpr std::size_t kLarge = (1u << 20) + 77;  // a second chunk of 67 bytes, after the skip

INSTANTIATE_TEST_SUITE_P(
    EveryStep, FailedTrims,
    ::testing::Values(FaultCase{"length_query", kSmall, Step::Length, EIO, 0, 57, false},
                      FaultCase{"open_source", kSmall, Step::OpenRead, EACCES, 0, 70, false},
                      FaultCase{"lock", kSmall, Step::Lock, EIO, 0, 57, false},
                      FaultCase{"open_log", kSmall, Step::OpenAppend, EACCES, 0, 70, false},
                      FaultCase{"create_target", kSmall, Step::CreateWrite, ENOSPC, 0, 61},
                      FaultCase{"kernel_copy", kSmall, Step::Read, EIO, 0, 57},
                      FaultCase{"read_second_chunk", kLarge, Step::Read, EIO, 1, 57},
                      FaultCase{"write_second_chunk", kLarge, Step::Write, ENOSPC, 1, 61},
                      FaultCase{"close_target", kSmall, Step::Close, EIO, 0, 57},
                      FaultCase{"backup_link", kSmall, Step::Link, EIO, 0, 57},
                      FaultCase{"into_place", kSmall, Step::Rename, EIO, 0, 57, true, true},
                      FaultCase{"log_line", kSmall, Step::Write, ENOSPC, 0, 61, true, true},
                      FaultCase{"close_log", kLarge, Step::Close, EIO, 1, 57, true, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FailedTrims, RenameFailureChangesNothing) {
    testing_support::TempFolder folder;
    WriteBytes("file", "0123456789");
    platform::faults::FailAt(Step::Rename, EXDEV);
    std::string name = "file";
    std::int32_t skip = 1;
    std::int32_t crop = 0;
    EXPECT_THROW(Code::ProcessFile(name, skip, crop), platform::Error);
    platform::faults::Clear();
    EXPECT_EQ(ReadBytes("file"), "0123456789");
    EXPECT_FALSE(Exists("file.bak"));
}

// The Start command stops a trim from the copy's progress report when the user presses
// Cancel: the file, a sparse one here, is back under its name as the same file with the same
// bytes and the same holes, and the log has no line for it.
TEST(StoppedTrims, AStopFromTheProgressReportPutsASparseFileBack) {
    testing_support::TempFolder folder;
    constexpr off_t kLength = off_t{64} << 20;
    const std::string head = PatternBytes(3u << 20, 1);
    const std::string tail = PatternBytes(5000, 2);
    {
        WriteBytes("file", head);
        const int fd = ::open("file", O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), kLength - off_t{5000}), 5000);
        ::close(fd);
    }
    struct stat before {};
    ASSERT_EQ(::stat("file", &before), 0);
    std::vector<std::int64_t> reports;
    Code::SetTrimProgress([&](std::int64_t done, std::int64_t total) {
        reports.push_back(done);
        if (done < total) {
            platform::Raise(platform::err::UserInterrupt);
        }
    });
    std::string name = "file";
    std::int32_t skip = 10;
    std::int32_t crop = 0;
    const platform::ErrorNumber number = ErrorOf([&] { Code::ProcessFile(name, skip, crop); });
    Code::SetTrimProgress({});

    EXPECT_EQ(number, platform::err::UserInterrupt);
    EXPECT_EQ(reports.size(), 1u);
    struct stat after {};
    ASSERT_EQ(::stat("file", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, kLength);
    EXPECT_EQ(after.st_blocks, before.st_blocks);
    // The data at both ends; the hole between them is counted by the blocks above.
    const auto readAt = [](off_t offset, std::size_t count) {
        std::string bytes(count, '\0');
        const int fd = ::open("file", O_RDONLY);
        const ssize_t got = ::pread(fd, bytes.data(), count, offset);
        ::close(fd);
        return got == static_cast<ssize_t>(count) ? bytes : std::string();
    };
    EXPECT_TRUE(readAt(0, head.size()) == head);
    EXPECT_TRUE(readAt(kLength - off_t{5000}, tail.size()) == tail);
    EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file"}));
}

// 0 when ProcessFile failed with `expected` and left "file" with `bytes` and nothing else
// but the log; a different number for each way of going wrong.
int TrimExpectingFailure(const std::string& bytes, platform::ErrorNumber expected) {
    const platform::ErrorNumber failure = ErrorOf([] {
        std::string name = "file";
        std::int32_t skip = 10;
        std::int32_t crop = 0;
        Code::ProcessFile(name, skip, crop);
    });
    if (failure == 0) {
        return 1;
    }
    if (failure != expected) {
        return 2;
    }
    if (ReadBytes("file") != bytes) {
        return 3;
    }
    if (Exists("file.bak")) {
        return 4;
    }
    if (Exists("pelbo.log")) {
        return 5;  // the log the trim made holds no line
    }
    return 0;
}

class RealFailures : public ::testing::TestWithParam<std::size_t> {
protected:
    testing_support::TempFolder folder_;
};

TEST_P(RealFailures, DiskFullPutsTheFileBack) {
    const std::size_t length = GetParam();
    const std::string mountPoint = folder_.Path() + "/small";
    std::filesystem::create_directory(mountPoint);
    const int result = InPrivateMountNamespace([&] {
        const std::string options = "size=" + std::to_string(length + length / 2);
        if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, options.c_str()) != 0 ||
            ::chdir(mountPoint.c_str()) != 0) {
            return 100;
        }
        const std::string bytes = PatternBytes(length);
        WriteBytes("file", bytes);
        return TrimExpectingFailure(bytes, 61);
    });
    if (result == -1) {
        GTEST_SKIP() << "this machine refuses a private mount namespace with a tmpfs";
    }
    EXPECT_EQ(result, 0)
        << "1 no failure, 2 wrong number, 3 bytes lost, 4 backup left, 5 an empty log left";
}

// Small files go through the kernel's copy, large ones through a buffer.
INSTANTIATE_TEST_SUITE_P(Sizes, RealFailures, ::testing::Values(600u << 10, 3u << 20));

TEST(RealFailures, ReadOnlyFolderChangesNothing) {
    testing_support::TempFolder folder;
    std::filesystem::create_directory("ro");
    WriteBytes("ro/file", "0123456789");
    const std::string path = folder.Path() + "/ro";
    const int result = InPrivateMountNamespace([&] {
        if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) !=
                0 ||
            ::chdir(path.c_str()) != 0) {
            return 100;
        }
        return TrimExpectingFailure("0123456789", 70);
    });
    if (result == -1) {
        GTEST_SKIP() << "this machine refuses a private mount namespace with a bind mount";
    }
    EXPECT_EQ(result, 0) << "1 no failure, 2 wrong number, 3 bytes lost, 4 backup left";
}

}  // namespace
