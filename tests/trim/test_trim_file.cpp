/*
 * Runs Code::TrimFile on files in a temporary folder and compares the target with the bytes the
 * source was given. A table of lengths, skips and crops drives one parameterised test, covering
 * the calls that return an outcome, aborts included. A second test makes one step fail per round
 * with EIO and expects the same error number each time.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <initializer_list>
#include <utility>

#include "platform/errors.h"
#include "platform/faults.h"
#include "support/errors.h"
#include "support/temp_folder.h"
#include "trim/trim.h"

namespace {

using testing_support::Exists;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

struct TrimCase {
    const char* name;
    std::size_t length;
    std::int32_t skip;
    std::int32_t crop;
    Code::TrimOutcome outcome;
    // TrimFile changes the caller's crop: with 100 bytes, skip 10 and crop 91, only 90 are left,
    // so all 90 are kept and crop comes back as 0. An abort leaves it alone, as the row with skip
    // 5000 and crop 10 shows.
    std::int32_t cropAfter;
    std::size_t keptFrom;  // the target holds the source's bytes [keptFrom, keptFrom + keptCount)
    std::size_t keptCount;
};

class TrimFileCases : public ::testing::TestWithParam<TrimCase> {
protected:
    testing_support::TempFolder folder_;
};

TEST_P(TrimFileCases, WritesTheKeptBytes) {
    const auto& c = GetParam();
    const std::string bytes = PatternBytes(c.length);
    WriteBytes("source", bytes);
    std::string sourceName = "source";
    std::string targetName = "target";
    std::int32_t skip = c.skip;
    std::int32_t crop = c.crop;

    EXPECT_EQ(Code::TrimFile(sourceName, targetName, skip, crop), c.outcome);
    EXPECT_EQ(crop, c.cropAfter);
    // Unlike crop, skip must come back unchanged whatever the outcome.
    EXPECT_EQ(skip, c.skip);
    EXPECT_EQ(ReadBytes("source"), bytes);
    // An abort may not leave even an empty target; keptFrom and keptCount go unused here.
    if (c.outcome == Code::TrimAborted) {
        EXPECT_FALSE(Exists("target"));
    } else {
        EXPECT_EQ(ReadBytes("target"), bytes.substr(c.keptFrom, c.keptCount));
    }
}

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores. In the last row 1048587 - 7 leaves 1048580 bytes, still 4 over 1 << 20 after the
// skip.
INSTANTIATE_TEST_SUITE_P(
    Table, TrimFileCases,
    ::testing::Values(
        TrimCase{"empty_file", 0, 0, 0, Code::TrimAborted, 0, 0, 0},
        TrimCase{"skip_equals_length", 100, 100, 0, Code::TrimAborted, 0, 0, 0},
        TrimCase{"skip_beyond_length", 100, 5000, 10, Code::TrimAborted, 10, 0, 0},
        TrimCase{"skip_one_short_of_length", 100, 99, 0, Code::TrimProcessed, 0, 99, 1},
        TrimCase{"skip_and_crop_zero_copy_all", 100, 0, 0, Code::TrimProcessed, 0, 0, 100},
        TrimCase{"crop_equals_kept", 100, 10, 90, Code::TrimProcessed, 90, 10, 90},
        TrimCase{"crop_less_than_kept", 100, 10, 30, Code::TrimProcessed, 30, 10, 30},
        TrimCase{"crop_more_than_kept", 100, 10, 91, Code::TrimNotCropped, 0, 10, 90},
        TrimCase{"negative_crop_means_none", 100, 10, -5, Code::TrimProcessed, -5, 10, 90},
        TrimCase{"crop_only", 100, 0, 1, Code::TrimProcessed, 1, 0, 1},
        TrimCase{"beyond_one_chunk", (1u << 20) + 11, 7, 0, Code::TrimProcessed, 0, 7,
                 (1u << 20) + 4}),
    [](const auto& test) { return std::string(test.param.name); });

// A failure at any step, from the length query to a failed close(), is passed on and leaves
// no target.
TEST(TrimFileFailures, LeaveNoTarget) {
    using platform::faults::Step;
    // The length query, the openings, the copy, then the close of the source and of the target.
    for (const auto& [step, callsToPass] :
         std::initializer_list<std::pair<Step, int>>{{Step::Length, 0},
                                                     {Step::OpenRead, 0},
                                                     {Step::CreateWrite, 0},
                                                     {Step::Read, 0},
                                                     {Step::Close, 0},
                                                     {Step::Close, 1}}) {
        // A new folder each round keeps a target left by one failing step from failing the next
        // round too.
        testing_support::TempFolder folder;
        WriteBytes("source", PatternBytes(5000));
        std::string sourceName = "source";
        std::string targetName = "target";
        std::int32_t skip = 10;
        std::int32_t crop = 0;
        // Set only once the source is written, so the setup cannot use up the fault. For Close, 0
        // fails the source's close, while 1 lets that pass and fails the target's.
        platform::faults::FailAt(step, EIO, callsToPass);
        const platform::ErrorNumber failure =
            testing_support::ErrorOf([&] { Code::TrimFile(sourceName, targetName, skip, crop); });
        // Cleared before the checks, so a fault that was never reached cannot carry over into them
        // or the next round.
        platform::faults::Clear();
        EXPECT_EQ(failure, 57) << static_cast<int>(step) << " after " << callsToPass;
        EXPECT_FALSE(Exists("target")) << static_cast<int>(step) << " after " << callsToPass;
    }
}

}  // namespace
