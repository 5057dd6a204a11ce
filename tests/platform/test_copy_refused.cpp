#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/syscall.h>

#include <cerrno>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "support/errors.h"
#include "support/open_files.h"
#include "support/refused_calls.h"
#include "support/temp_folder.h"

// The kernel's ways of copying are refused on some file systems and kernels, each with its own
// errno; the copy then goes on another way and comes out whole. Any other failure ends it with
// its number. A child process whose calls fail in that way stands in for such a system (an
// errno of 0 makes the call return 0 without running).

namespace {

using testing_support::ErrorOf;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RefusedCall;

struct Refusal {
    const char* name;
    RefusedCall call;
    platform::ErrorNumber failure;  // 0: the copy comes out whole
};

// A small range goes through copy_file_range(); a large one on block boundaries is first
// offered to the file system to share.
RefusedCall KernelCopy(int error) {
    return {SYS_copy_file_range, error};
}
RefusedCall Clone(int error) {
    return {SYS_ioctl, error, 1, static_cast<std::uint32_t>(FICLONERANGE)};
}

class RefusedCopies : public ::testing::TestWithParam<Refusal> {
protected:
    testing_support::TempFolder folder_;
};

TEST_P(RefusedCopies, GoOnAnotherWayOrEndWithTheirNumber) {
    const auto& c = GetParam();
    const bool large = c.call.number == SYS_ioctl;
    const std::string bytes = PatternBytes(large ? (1u << 20) + 8192 : 5000);
    const std::int64_t offset = large ? 4096 : 10;
    const std::int64_t count = large ? (1 << 20) + 4096 : 1000;  // a block over the chunk
    testing_support::WriteBytes("source", bytes);
    const int result = testing_support::WithRefusedCalls({c.call}, [&] {
        const auto failure = testing_support::ErrorOf([&] {
            auto source = testing_support::OpenToRead("source");
            auto target = testing_support::CreateToWrite("target");
            platform::CopyBytes(source, offset, count, target, {});
            target.Close();
        });
        if (failure != c.failure) {
            return failure == 0 ? 1 : 2;
        }
        if (failure != 0) {
            return 0;
        }
        const bool whole = ReadBytes("target") == bytes.substr(static_cast<std::size_t>(offset),
                                                               static_cast<std::size_t>(count));
        return whole ? 0 : 3;
    });
    if (result == testing_support::kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    EXPECT_EQ(result, 0) << "1 no failure, 2 another failure, 3 bytes wrong, 99 died";
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCopies,
    ::testing::Values(Refusal{"kernel_copy_across_file_systems", KernelCopy(EXDEV), 0},
                      Refusal{"kernel_copy_invalid", KernelCopy(EINVAL), 0},
                      Refusal{"kernel_copy_missing", KernelCopy(ENOSYS), 0},
                      Refusal{"kernel_copy_unsupported", KernelCopy(EOPNOTSUPP), 0},
                      Refusal{"kernel_copy_bad_descriptor", KernelCopy(EBADF), 0},
                      Refusal{"kernel_copy_fails", KernelCopy(EIO), 57},
                      // No byte copied, as when the source has shrunk since its length was read.
                      Refusal{"kernel_copy_finds_the_end", KernelCopy(0), 62},
                      Refusal{"clone_unsupported", Clone(EOPNOTSUPP), 0},
                      Refusal{"clone_across_file_systems", Clone(EXDEV), 0},
                      Refusal{"clone_invalid", Clone(EINVAL), 0},
                      Refusal{"clone_not_a_clone", Clone(ENOTTY), 0},
                      Refusal{"clone_not_permitted", Clone(EPERM), 0},
                      Refusal{"clone_busy", Clone(ETXTBSY), 0},
                      Refusal{"clone_fails", Clone(EIO), 57}),
    [](const auto& test) { return std::string(test.param.name); });

// The pieces of data of a sparse source are found with lseek(); a failed search ends the copy
// with its number, as a failed read would.
RefusedCall Search(int whence, int error) {
    return {SYS_lseek, error, 2, static_cast<std::uint32_t>(whence)};
}

// "source": data at the start and at 1 MiB, holes between and after.
void WriteSparseSource() {
    const std::string piece = PatternBytes(8192);
    testing_support::WriteSparseFile("source", 3 << 20, {{0, piece}, {1 << 20, piece}});
}

class RefusedSearches : public RefusedCopies {};

TEST_P(RefusedSearches, EndTheCopyOfASparseFileWithTheirNumber) {
    const auto& c = GetParam();
    WriteSparseSource();
    const int result = testing_support::WithRefusedCalls({c.call}, [&] {
        const platform::ErrorNumber failure = ErrorOf([&] {
            auto source = testing_support::OpenToRead("source");
            auto target = testing_support::CreateToWrite("target");
            platform::CopyBytes(source, 10, 2 << 20, target, {});
        });
        return failure == c.failure ? 0 : 1;
    });
    if (result == testing_support::kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    EXPECT_EQ(result, 0) << "not ended with " << c.failure;
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedSearches,
                         ::testing::Values(Refusal{"data_search_fails", Search(SEEK_DATA, EIO), 57},
                                           Refusal{"hole_search_fails", Search(SEEK_HOLE, EIO),
                                                   57}),
                         [](const auto& test) { return std::string(test.param.name); });

// A sparse source's length is looked at again when its copy starts; a failure to read it ends
// the copy with its number. The files are opened before the calls are refused.
TEST(RefusedLength, EndsTheCopyOfASparseFileWithItsNumber) {
    testing_support::TempFolder folder;
    WriteSparseSource();
    auto source = testing_support::OpenToRead("source");
    auto target = testing_support::CreateToWrite("target");
    const int result = testing_support::WithRefusedCalls({{SYS_newfstatat, EIO}}, [&] {
        return ErrorOf([&] { platform::CopyBytes(source, 10, 2 << 20, target, {}); }) == 57 ? 0 : 1;
    });
    if (result == testing_support::kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    EXPECT_EQ(result, 0) << "not ended with 57";
}

}  // namespace
