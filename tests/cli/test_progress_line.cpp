/*
 * Checks the text of the progress line for given bytes done, total bytes and elapsed time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "cli/progress_line.h"

namespace {

using namespace std::chrono_literals;

struct ProgressCase {
    std::int64_t done;
    std::int64_t total;
    std::chrono::milliseconds elapsed;
    std::string text;
};

class ProgressTexts : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTexts, TellTheBytesTheRateAndTheTimeLeft) {
    const auto& c = GetParam();
    EXPECT_EQ(Code::ProgressLine::Text(c.done, c.total, c.elapsed), c.text);
}

constexpr std::int64_t MiB = 1 << 20;

// With nothing done there is no rate to divide by, so rate and time left are omitted, even after
// 1500 ms. The time left is rounded up: 1536 of 3073 bytes in one second leaves 1537, just over a
// second's work, shown as 2 s.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgressTexts,
    ::testing::Values(
        ProgressCase{0, 100, 0ms, "0 B of 100 B"}, ProgressCase{0, 100, 1500ms, "0 B of 100 B"},
        ProgressCase{512 * MiB, 1024 * MiB, 2000ms, "512.0 MiB of 1.0 GiB, 256.0 MiB/s, 2 s left"},
        ProgressCase{1536, 3 * 1024 + 1, 1000ms, "1.5 KiB of 3.0 KiB, 1.5 KiB/s, 2 s left"},
        ProgressCase{3 * MiB, 10 * MiB, 3000ms, "3.0 MiB of 10.0 MiB, 1.0 MiB/s, 7 s left"},
        ProgressCase{10 * MiB, 10 * MiB, 4000ms, "10.0 MiB of 10.0 MiB, 2.5 MiB/s, 0 s left"}));

}  // namespace
