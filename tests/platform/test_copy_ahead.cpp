#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/copy_to_new_file.h"
#include "support/mount_namespace.h"
#include "support/refused_calls.h"
#include "support/temp_folder.h"

// On ext4 the blocks of a large range are allocated before the copy writes them. These tests
// make a small ext4 in a private mount namespace and check that this changes no byte, keeps
// the holes of a sparse source, leaves no block past the copy's end, and that a refusal or too
// little room ends just as a copy without it would.

namespace {

using testing_support::CopyToNewFile;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr std::int64_t kMiB = 1 << 20;
constexpr int kNoExt4 = 100;

// Writes out what the mounted ext4 holds, and only that.
void SyncExt4() {
    const int fd = ::open("ext4", O_RDONLY | O_DIRECTORY);
    ::syncfs(fd);
    ::close(fd);
}

std::int64_t DiskBytes(const std::string& name) {
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_blocks) * 512 : -1;
}

std::int64_t FreeBlocks(const std::string& point) {
    struct statvfs info {};
    return ::statvfs(point.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.f_bfree) : -1;
}

// Two pieces of data of 2 MiB and more, holes around them and a trailing hole.
testing_support::SparsePieces TwoPieces() {
    return {{kMiB, PatternBytes(2 * kMiB, 7)}, {8 * kMiB, PatternBytes(2 * kMiB + 5000, 7)}};
}

class AllocationAhead : public ::testing::Test {
protected:
    // Before any test writes its source files.
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to mount a file system";
        }
    }

    // Runs `body` with a fresh ext4 of `megabytes` mounted at "ext4"; skips where the machine
    // cannot make one.
    void OnExt4(const std::function<int()>& body, const char* meanings, int megabytes = 32) {
        ASSERT_EQ(std::system("command -v mkfs.ext4 >/dev/null"), 0)
            << "mkfs.ext4 is missing: ./scripts/test installs it (Debian package e2fsprogs)";
        const int result = testing_support::InPrivateMountNamespace([&] {
            return testing_support::MountExt4("ext4.img", "ext4", megabytes) ? body() : kNoExt4;
        });
        if (result == -1 || result == kNoExt4) {
            GTEST_SKIP() << "this machine refuses a loop-mounted ext4 in a private mount namespace";
        }
        EXPECT_EQ(result, 0) << meanings;
    }

    // In memory, as the images are: the ext4 is the disk these tests are about.
    testing_support::TempFolder folder_{testing_support::TempFolder::Place::InMemory};
};

// A whole range: every byte, the length as copied, and no block allocated past the end.
TEST_F(AllocationAhead, LeavesTheBytesAndNoBlockPastTheEnd) {
    const std::string bytes = PatternBytes(5 * kMiB + 123);
    const std::int64_t count = 3 * kMiB + 77;
    OnExt4(
        [&] {
            WriteBytes("ext4/source", bytes);
            if (CopyToNewFile("ext4/source", 1000, count, "ext4/target") != 0) {
                return 1;
            }
            if (ReadBytes("ext4/target") != bytes.substr(1000, static_cast<std::size_t>(count))) {
                return 2;
            }
            const std::int64_t blocks = (count + 4095) / 4096 * 4096;
            return DiskBytes("ext4/target") == blocks ? 0 : 3;
        },
        "1 copy failed, 2 bytes wrong, 3 disk space not that of the bytes copied");
}

// Only the pieces of data are allocated: the holes between them stay holes.
TEST_F(AllocationAhead, KeepsTheHolesOfASparseSource) {
    const std::int64_t length = 12 * kMiB;
    OnExt4(
        [&] {
            testing_support::WriteSparseFile("ext4/source", length, TwoPieces());
            const std::string expected = testing_support::SparseBytes(length, TwoPieces());
            SyncExt4();
            if (CopyToNewFile("ext4/source", 4096, length - 4096, "ext4/target") != 0) {
                return 1;
            }
            if (ReadBytes("ext4/target") != expected.substr(4096)) {
                return 2;
            }
            // 4 MiB and 5000 bytes of data, each piece spilling into at most one more block.
            return DiskBytes("ext4/target") <= 4 * kMiB + 5000 + 2 * 4096 ? 0 : 3;
        },
        "1 copy failed, 2 bytes wrong, 3 holes filled");
}

// However the allocation is refused or fails, the copy goes on without it and is whole.
TEST_F(AllocationAhead, ARefusalLeavesTheCopyWhole) {
    const std::string bytes = PatternBytes(3 * kMiB + 4096);
    OnExt4(
        [&] {
            WriteBytes("ext4/source", bytes);
            int failed = 0;
            for (const int error : {EOPNOTSUPP, ENOSPC, EIO, EINTR}) {
                ++failed;
                const std::string target = "ext4/target" + std::to_string(error);
                const int result = testing_support::WithRefusedCalls({{SYS_fallocate, error}}, [&] {
                    return CopyToNewFile("ext4/source", 4096, 3 * kMiB, target) == 0 &&
                                   ReadBytes(target) == bytes.substr(4096, 3 * kMiB)
                               ? 0
                               : 1;
                });
                if (result != 0 && result != testing_support::kNoFilter) {
                    return failed;
                }
            }
            return 0;
        },
        "the copy was not whole when allocation failed with: 1 EOPNOTSUPP, 2 ENOSPC, 3 EIO, "
        "4 EINTR");
}

// More than the disk holds (20 MiB on 16): disk full, nothing left behind, all the room back,
// and the next copy that fits is whole.
TEST_F(AllocationAhead, TooLittleRoomEndsWithDiskFullAndGivesTheRoomBack) {
    const std::string bytes = PatternBytes(20 * kMiB);
    WriteBytes("source", bytes);
    OnExt4(
        [&] {
            SyncExt4();
            const std::int64_t before = FreeBlocks("ext4");
            if (CopyToNewFile("source", 1000, 20 * kMiB - 1000, "ext4/target") != 61) {
                return 1;
            }
            SyncExt4();
            if (std::filesystem::exists("ext4/target") || FreeBlocks("ext4") != before) {
                return 2;
            }
            if (CopyToNewFile("source", 1000, 3 * kMiB, "ext4/target") != 0 ||
                ReadBytes("ext4/target") != bytes.substr(1000, 3 * kMiB)) {
                return 3;
            }
            return 0;
        },
        "1 not disk full, 2 file or blocks left behind, 3 next copy wrong", 16);
}

}  // namespace
