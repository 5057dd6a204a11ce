/*
 * Copies byte ranges between real files with platform::CopyBytes and compares what reaches the
 * target with the same range cut from bytes held in memory. A table of ranges runs once through
 * the splice path and once through the read/write loop; the single tests after it cover refused
 * arguments, a source that is too short, sparse sources and files whose length changes while open.
 * Each test sets up its temporary folder first, since files are named relatively, and closes the
 * target before reading it back. Failures are compared as error numbers taken by ErrorOf.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tuple>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/files.h"
#include "support/errors.h"
#include "support/open_files.h"
#include "support/temp_folder.h"

namespace {

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::SparseBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;
using testing_support::WriteSparseFile;

// A range has to lie inside its file: offset + count may reach size but not pass it.
// several_chunks, for example, ends at 12345 + (3 MiB - 12345 - 17), 17 bytes before the end,
// while chunk_exact ends on the last byte.
struct CopyCase {
    const char* name;
    std::size_t size;
    std::int64_t offset;
    std::int64_t count;
};

class CopyRanges : public ::testing::TestWithParam<std::tuple<CopyCase, platform::LargeCopy>> {
protected:
    // The way of copying is set for the process, not for one copy, so it is put back to Splice for
    // the tests that follow.
    void TearDown() override { platform::SetLargeCopy(platform::LargeCopy::Splice); }
    TempFolder folder_;
};

TEST_P(CopyRanges, CopiesExactlyTheRange) {
    const auto& [c, way] = GetParam();
    platform::SetLargeCopy(way);
    const std::string bytes = PatternBytes(c.size);
    WriteBytes("source", bytes);
    {
        auto source = testing_support::OpenToRead("source");
        auto target = testing_support::CreateToWrite("target");
        std::int64_t lastReported = 0;
        // Progress is a running total, not the size of a step: a report of zero or a repeated
        // total fails here, and the last one must equal the count.
        platform::CopyBytes(source, c.offset, c.count, target, [&](std::int64_t done) {
            EXPECT_GT(done, lastReported);
            lastReported = done;
        });
        target.Close();
        EXPECT_EQ(lastReported, c.count);
    }
    const std::string copied = ReadBytes("target");
    // A wrong length stops the test here. The bytes are then compared inside EXPECT_TRUE, so a
    // mismatch does not print megabytes of text.
    ASSERT_EQ(copied.size(), static_cast<std::size_t>(c.count));
    EXPECT_TRUE(copied == bytes.substr(static_cast<std::size_t>(c.offset),
                                       static_cast<std::size_t>(c.count)));
}

// Sizes around the 1 MiB chunk, where the copy changes its way of working, each through the
// pipe and through the buffer.
INSTANTIATE_TEST_SUITE_P(
    Table, CopyRanges,
    ::testing::Combine(
        ::testing::Values(CopyCase{"one_byte", 10, 9, 1}, CopyCase{"small_middle", 4096, 10, 1000},
                          CopyCase{"chunk_exact", (1u << 20) + 5, 5, 1 << 20},
                          CopyCase{"chunk_plus_one", (1u << 20) + 6, 5, (1 << 20) + 1},
                          CopyCase{"page_aligned", (2u << 20) + 8192, 4096, (2 << 20) + 4096},
                          CopyCase{"one_byte_past_a_full_pipe", (1u << 20) + 8192, 4096,
                                   (1 << 20) + 1},
                          CopyCase{"several_chunks", 3u << 20, 12345, (3 << 20) - 12345 - 17}),
        ::testing::Values(platform::LargeCopy::Splice, platform::LargeCopy::ReadWriteLoop)),
    [](const auto& test) {
        // Gives names such as small_middle_splice; the suffix keeps the two runs of one range
        // apart, as gtest needs unique names.
        return std::string(std::get<0>(test.param).name) +
               (std::get<1>(test.param) == platform::LargeCopy::Splice ? "_splice" : "_loop");
    });

TEST(CopyBytes, ShortSourceIsInputPastEndOfFile) {
    TempFolder folder;
    WriteBytes("source", "0123456789");
    auto source = testing_support::OpenToRead("source");
    auto target = testing_support::CreateToWrite("target");
    // Only five bytes follow offset 5, so a count of 6 asks for one too many.
    EXPECT_EQ(testing_support::ErrorOf([&] { platform::CopyBytes(source, 5, 6, target); }), 62);
}

TEST(CopyBytes, ANegativeOffsetOrCountIsAnInvalidArgumentAndZeroIsNot) {
    TempFolder folder;
    WriteBytes("source", "0123456789");
    auto source = testing_support::OpenToRead("source");
    auto target = testing_support::CreateToWrite("target");
    // Both refused calls share the target with the valid copies below, so the final comparison
    // also shows that they wrote nothing.
    for (const auto& [offset, count] : {std::pair{-1, 5}, std::pair{0, -1}}) {
        EXPECT_EQ(
            testing_support::ErrorOf([&] { platform::CopyBytes(source, offset, count, target); }),
            5)
            << offset << " " << count;
    }
    // Nothing from the end, then everything from the start.
    platform::CopyBytes(source, 10, 0, target);
    platform::CopyBytes(source, 0, 10, target);
    target.Close();
    EXPECT_EQ(ReadBytes("target"), "0123456789");
}

// st_blocks counts units of 512 bytes, whatever the file system's block size. If stat fails, the
// expectation has already failed the test and the zeroed struct gives 0.
std::int64_t AllocatedBytes(const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat(name.c_str(), &info), 0);
    return info.st_blocks * 512;
}

TEST(CopyBytes, HolesStayHolesAndEveryByteIsRight) {
    TempFolder folder;
    const std::int64_t mib = 1 << 20;
    const std::string head = PatternBytes(5000, 1);
    const std::string middle = PatternBytes(mib + 3000, 2);  // over one chunk
    WriteSparseFile("source", 64 * mib, {{0, head}, {20 * mib, middle}});
    {
        auto source = testing_support::OpenToRead("source");
        auto target = testing_support::CreateToWrite("target");
        platform::CopyBytes(source, 100, 64 * mib - 100, target);
        target.Close();
    }
    // The data is little more than 1 MiB, so 8 MiB leaves room for rounding to blocks, while
    // filled holes would take about 64 MiB.
    EXPECT_LT(AllocatedBytes("target"), 8 * mib);
    const std::string copied = ReadBytes("target");
    std::string expected(static_cast<std::size_t>(64 * mib - 100), '\0');
    // The copy starts at byte 100, so head loses its first 100 bytes and middle moves from 20 MiB
    // to 20 MiB - 100.
    expected.replace(0, head.size() - 100, head.substr(100));
    expected.replace(static_cast<std::size_t>(20 * mib - 100), middle.size(), middle);
    EXPECT_TRUE(copied == expected);
}

TEST(CopyBytes, RangeEndingInsideAHoleGetsItsFullLength) {
    TempFolder folder;
    WriteSparseFile("source", 32 << 20, {{0, "data at the front"}});
    {
        auto source = testing_support::OpenToRead("source");
        auto target = testing_support::CreateToWrite("target");
        // The source has 17 bytes of data; from offset 5 that leaves 12, and the rest of the 10
        // MiB is hole. No data is written at the end, yet the target must have the full length.
        platform::CopyBytes(source, 5, 10 << 20, target);
        target.Close();
    }
    const std::string copied = ReadBytes("target");
    ASSERT_EQ(copied.size(), std::size_t{10} << 20);
    EXPECT_EQ(copied.substr(0, 12), "at the front");
    EXPECT_EQ(copied.find_first_not_of('\0', 12), std::string::npos);
}

// Data at the very first byte of a sparse source is found as data, not taken for a failure.
TEST(CopyBytes, ASparseCopyFromTheFirstByteKeepsItsData) {
    TempFolder folder;
    const std::string head = PatternBytes(5000, 3);
    const std::string piece = PatternBytes(70000, 4);
    WriteSparseFile("source", 8 << 20, {{0, head}, {4 << 20, piece}});
    {
        auto source = testing_support::OpenToRead("source");
        auto target = testing_support::CreateToWrite("target");
        // The last data ends at 4 MiB + 70000, so this range also finishes in a hole.
        platform::CopyBytes(source, 0, 8 << 20, target);
        target.Close();
    }
    EXPECT_TRUE(ReadBytes("target") == SparseBytes(8 << 20, {{0, head}, {4 << 20, piece}}));
}

// The length a copy relies on is the one the file has when the copy starts: a sparse file cut
// short since it was opened ends the copy with 62, and one that has grown is copied whole.
TEST(CopyBytes, ALengthChangedSinceTheOpeningIsReadAgain) {
    TempFolder folder;
    WriteSparseFile("sparse", 8 << 20,
                    {{0, PatternBytes(5000, 5)}, {4 << 20, PatternBytes(5000, 6)}});
    WriteBytes("growing", PatternBytes(1000, 7));
    const std::string grown = PatternBytes((1 << 20) + 1000, 7);  // over one chunk
    auto sparse = testing_support::OpenToRead("sparse");
    auto growing = testing_support::OpenToRead("growing");
    // Both files change only after they were opened. The cut removes the second piece of data and
    // leaves the range below reaching 4 MiB past the new end.
    ASSERT_EQ(::truncate("sparse", 4 << 20), 0);
    WriteBytes("growing", grown);
    auto shortTarget = testing_support::CreateToWrite("short");
    EXPECT_EQ(testing_support::ErrorOf(
                  [&] { platform::CopyBytes(sparse, 100, (8 << 20) - 100, shortTarget); }),
              62);
    auto wholeTarget = testing_support::CreateToWrite("whole");
    platform::CopyBytes(growing, 0, static_cast<std::int64_t>(grown.size()), wholeTarget);
    wholeTarget.Close();
    EXPECT_TRUE(ReadBytes("whole") == grown);
}

}  // namespace
