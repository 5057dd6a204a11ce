#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/files.h"
#include "support/mount_namespace.h"
#include "support/temp_folder.h"
#include "trim/trim.h"

// On a file system that shares blocks between files (XFS with reflink), a range on block
// boundaries is shared with the backup instead of copied. These tests make a small XFS in a
// private mount namespace and check that sharing never changes a byte, and that a later
// write to the new file leaves the backup alone.

namespace {

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// Whether any extent of `name` shares its blocks with another file.
bool SharesBlocks(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    std::vector<char> space(sizeof(fiemap) + 64 * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(space.data());
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 64;
    bool shared = false;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) == 0) {
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            shared = shared || (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) != 0;
        }
    }
    ::close(fd);
    return shared;
}

struct SharedCase {
    const char* name;
    std::size_t length;
    std::int32_t skip;
    std::int32_t crop;
    bool shares;          // whether the new file should share blocks with the backup
    bool sparse = false;  // data at the start and from 4 MiB, holes between and after
};

// The file of a case, written to "file"; returns its bytes.
std::string WriteCaseFile(const SharedCase& c) {
    if (!c.sparse) {
        const std::string bytes = PatternBytes(c.length);
        WriteBytes("file", bytes);
        return bytes;
    }
    const std::string data = PatternBytes(2u << 20);
    const testing_support::SparsePieces pieces = {{0, data}, {4 << 20, data}};
    const auto size = static_cast<std::int64_t>(c.length);
    testing_support::WriteSparseFile("file", size, pieces);
    const std::string bytes = testing_support::SparseBytes(size, pieces);
    return bytes;
}

// Each case in a child process: 0 passed, 100 the machine cannot make the file system,
// another number for each way of going wrong.
int TrimOnXfs(const std::string& folder, const SharedCase& c) {
    const std::string image = testing_support::ImagePath(folder + "/xfs.img", 400);
    const std::string point = folder + "/xfs";
    std::filesystem::create_directory(point);
    const bool mounted =
        ::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        std::system(("truncate -s 400M " + image + " && mkfs.xfs -q -f -m reflink=1 " + image +
                     " >/dev/null 2>&1 && mount -o loop " + image + " " + point +
                     " >/dev/null 2>&1")
                        .c_str()) == 0;
    ::unlink(image.c_str());
    if (!mounted || ::chdir(point.c_str()) != 0) {
        return 100;
    }
    const std::string bytes = WriteCaseFile(c);
    ::sync();
    std::string name = "file";
    std::int32_t skip = c.skip;
    std::int32_t crop = c.crop;
    std::int64_t lastDone = 0;
    Code::SetTrimProgress([&](std::int64_t done, std::int64_t) { lastDone = done; });
    Code::ProcessFile(name, skip, crop);
    Code::SetTrimProgress({});
    const std::size_t kept =
        c.crop > 0 ? static_cast<std::size_t>(c.crop) : c.length - static_cast<std::size_t>(c.skip);
    if (ReadBytes("file") != bytes.substr(static_cast<std::size_t>(c.skip), kept)) {
        return 1;
    }
    // Shared bytes count as copied: the progress reaches the end of a file without holes.
    if (!c.sparse && lastDone != static_cast<std::int64_t>(kept)) {
        return 4;
    }
    if (SharesBlocks("file") != c.shares) {
        return 2;
    }
    // A write to the new file gets blocks of its own; the backup keeps the old content.
    {
        std::fstream out("file", std::ios::in | std::ios::out | std::ios::binary);
        out.write("changed", 7);
    }
    if (ReadBytes("file.bak") != bytes) {
        return 3;
    }
    return 0;
}

class SharedBlocks : public ::testing::TestWithParam<SharedCase> {
protected:
    testing_support::TempFolder folder_;
};

TEST_P(SharedBlocks, KeepEveryByteAndTheBackupApart) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to mount a file system";
    }
    ASSERT_EQ(std::system("command -v mkfs.xfs >/dev/null"), 0)
        << "mkfs.xfs is missing: ./scripts/test installs it (Debian package xfsprogs)";
    const std::string folder = folder_.Path();
    const SharedCase c = GetParam();
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(TrimOnXfs(folder, c));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 100) {
        GTEST_SKIP() << "this machine refuses a loop-mounted XFS in a private mount namespace";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "1 bytes wrong, 2 sharing not as expected, 3 backup changed, 4 progress short";
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedBlocks,
                         ::testing::Values(
                             // The end of the file need not lie on a block boundary.
                             SharedCase{"aligned_skip_to_the_end", (3u << 20) + 123, 4096, 0, true},
                             // A crop that ends between blocks: the last part is copied.
                             SharedCase{"aligned_skip_unaligned_crop", (3u << 20) + 123, 8192,
                                        (2 << 20) + 5, true},
                             // A skip off the block grid cannot be shared.
                             SharedCase{"unaligned_skip", (3u << 20) + 123, 1000, 0, false},
                             // Each piece of data is shared to its own place in the new file.
                             SharedCase{"sparse_pieces", (8u << 20) + 123, 4096, 0, true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
