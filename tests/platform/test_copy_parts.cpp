#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "platform/copy_plan.h"
#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "support/copy_to_new_file.h"
#include "support/temp_folder.h"

// One long range split over several threads, each taking pieces of it in turn: every byte in
// its place at the pieces' edges, progress counted for all of them by the calling thread, and
// a failure, a Cancel or a source cut short in any thread ending the copy as in one thread.
// The ranges are tens of MiB and the way of copying is set by each test, so the files are made
// in memory rather than written to a disk.

namespace {

using platform::CopyPlan;
using platform::faults::Step;
using testing_support::CopyToNewFile;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr std::int64_t kMiB = 1 << 20;
constexpr std::int64_t kLong = platform::kLeastSplitRange;

struct Split {
    const char* name;
    CopyPlan plan;
};

struct SplitCase {
    const char* name;
    std::int64_t size;
    std::int64_t offset;
    std::int64_t count;
};

int ThreadsOfThisProcess() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return 0;
}

class SplitCopy : public ::testing::TestWithParam<std::tuple<Split, SplitCase>> {
protected:
    void TearDown() override {
        platform::faults::Clear();
        platform::SetCopyPlan(std::nullopt);
    }
    testing_support::TempFolder folder_{testing_support::TempFolder::Place::InMemory};
};

TEST_P(SplitCopy, PutsEveryByteInItsPlace) {
    const auto& [split, c] = GetParam();
    platform::SetCopyPlan(split.plan);
    const std::string bytes = PatternBytes(static_cast<std::size_t>(c.size), 9);
    WriteBytes("source", bytes);
    // The first report waits until the other threads are gone, which they are only once
    // every piece but this thread's is copied: the report after it then counts more than this
    // thread alone could have copied, a mebibyte at most between two reports.
    const int threadsBefore = ThreadsOfThisProcess();
    std::int64_t reported = 0;
    std::int64_t reports = 0;
    bool othersCopied = false;
    ASSERT_EQ(CopyToNewFile("source", c.offset, c.count, "target",
                            [&](std::int64_t done) {
                                EXPECT_GT(done, reported);
                                reported = done;
                                ++reports;
                                othersCopied = othersCopied || done > reports * kMiB;
                                if (reports == 1) {
                                    const auto deadline =
                                        std::chrono::steady_clock::now() + std::chrono::seconds(60);
                                    while (ThreadsOfThisProcess() > threadsBefore &&
                                           std::chrono::steady_clock::now() < deadline) {
                                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                    }
                                }
                            }),
              0);
    EXPECT_EQ(reported, c.count);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_TRUE(othersCopied) << "the range was not split";
    }
    const std::string copied = ReadBytes("target");
    ASSERT_EQ(copied.size(), static_cast<std::size_t>(c.count));
    EXPECT_TRUE(copied == bytes.substr(static_cast<std::size_t>(c.offset),
                                       static_cast<std::size_t>(c.count)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitCopy,
    ::testing::Combine(
        ::testing::Values(Split{"buffer_4", {.way = CopyPlan::Way::Buffer, .parts = 4}},
                          Split{"buffer_3_allocated",
                                {.way = CopyPlan::Way::Buffer, .allocateAhead = true, .parts = 3}},
                          Split{"splice_2", {.way = CopyPlan::Way::Splice, .parts = 2}}),
        // From the first byte; off the page grid to the last byte; exactly the shortest
        // range split, on the grid; ending one byte short of the end, inside a piece.
        ::testing::Values(SplitCase{"from_the_start", kLong + 5 * kMiB, 0, kLong + 5 * kMiB},
                          SplitCase{"unaligned_to_the_last_byte", kLong + 3 * kMiB + 7, 1000,
                                    kLong + 3 * kMiB + 7 - 1000},
                          SplitCase{"shortest_split", kLong + 8192, 4096, kLong},
                          SplitCase{"one_byte_short_of_the_end", kLong + kMiB, 12345,
                                    kLong + kMiB - 12345 - 1})),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
    });

// While another copy is under way in the process, a long range keeps to its own thread.
TEST(SplitCopyAlone, NotWhileAnotherCopyIsInFlight) {
    testing_support::TempFolder folder(testing_support::TempFolder::Place::InMemory);
    platform::SetCopyPlan(CopyPlan{.way = CopyPlan::Way::Buffer, .parts = 4});
    WriteBytes("short", PatternBytes(static_cast<std::size_t>(3 * kMiB), 1));
    const std::string bytes = PatternBytes(static_cast<std::size_t>(kLong + kMiB), 2);
    WriteBytes("long", bytes);
    std::promise<void> held;
    std::promise<void> release;
    std::thread other([&] {
        bool first = true;
        CopyToNewFile("short", 10, 2 * kMiB, "short_copy", [&](std::int64_t) {
            if (std::exchange(first, false)) {
                held.set_value();
                release.get_future().wait();
            }
        });
    });
    held.get_future().wait();
    const int threadsBefore = ThreadsOfThisProcess();
    int mostThreads = 0;
    const platform::ErrorNumber result = CopyToNewFile(
        "long", 0, kLong + kMiB, "long_copy",
        [&](std::int64_t) { mostThreads = std::max(mostThreads, ThreadsOfThisProcess()); });
    release.set_value();
    other.join();
    platform::SetCopyPlan(std::nullopt);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(mostThreads, threadsBefore) << "the range was split beside another copy";
    EXPECT_TRUE(ReadBytes("long_copy") == bytes);
}

class SplitFailure : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetCopyPlan(CopyPlan{.way = CopyPlan::Way::Buffer, .parts = 4});
        WriteBytes("source", bytes_);
    }
    void TearDown() override {
        platform::faults::Clear();
        platform::SetCopyPlan(std::nullopt);
    }
    platform::ErrorNumber Copy(const std::string& target,
                               const platform::CopyProgress& progress = {}) {
        return CopyToNewFile("source", 1000, kCount, target, progress);
    }

    static constexpr std::int64_t kCount = kLong + 4 * kMiB;
    testing_support::TempFolder folder_{testing_support::TempFolder::Place::InMemory};
    const std::string bytes_ = PatternBytes(static_cast<std::size_t>(kCount + 2000), 3);
};

// Whichever thread meets the failure, the copy ends with its number, the new file is gone, and
// the next copy is whole.
TEST_F(SplitFailure, ReadOrWriteFaultEndsTheCopyWithItsError) {
    for (const auto& [step, error, expected] :
         {std::tuple{Step::Read, EIO, 57}, std::tuple{Step::Write, ENOSPC, 61}}) {
        platform::faults::FailAt(step, error, 9);
        EXPECT_EQ(Copy("failed"), expected);
        EXPECT_FALSE(std::filesystem::exists("failed"));
        platform::faults::Clear();
    }
    ASSERT_EQ(Copy("whole"), 0);
    EXPECT_TRUE(ReadBytes("whole") == bytes_.substr(1000, kCount));
}

struct Cancelled {};

// A Cancel thrown by the progress stops every thread: the copy ends with it, soon, and no
// thread goes on writing into the discarded file.
TEST_F(SplitFailure, ACancelFromTheProgressStopsEveryThread) {
    std::int64_t reported = 0;
    bool cancelled = false;
    try {
        Copy("cancelled", [&](std::int64_t done) {
            reported = done;
            if (done > 3 * kMiB) {
                throw Cancelled{};
            }
        });
    } catch (const Cancelled&) {
        cancelled = true;
    }
    EXPECT_TRUE(cancelled);
    EXPECT_LT(reported, kCount);
    EXPECT_FALSE(std::filesystem::exists("cancelled"));
}

// Another program cuts the source short during the copy: 62, not made-up bytes.
TEST_F(SplitFailure, ASourceCutShortEndsWithInputPastEndOfFile) {
    bool cut = false;
    EXPECT_EQ(Copy("target",
                   [&](std::int64_t) {
                       if (!cut) {
                           cut = true;
                           std::filesystem::resize_file("source", kLong / 2);
                       }
                   }),
              62);
    EXPECT_TRUE(cut);
}

}  // namespace
