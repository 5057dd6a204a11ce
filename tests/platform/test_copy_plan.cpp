/*
 * Checks two decisions behind a file copy. PlanFor() turns a file system's magic number into a
 * plan: the way of copying, whether space is allocated ahead, and the most parts a range may have.
 * PartsFor() then settles the parts for one range from that plan, the range's length, the copies
 * in flight and the processors. Both are checked from tables, without copying a file.
 */
#include <gtest/gtest.h>
#include <linux/magic.h>

#include "platform/copy_plan.h"

// Which copy each file system takes, and when one range is split over threads.

namespace {

using platform::CopyPlan;
using Way = CopyPlan::Way;

struct PlanCase {
    const char* name;
    std::int64_t type;
    Way way;
    bool allocateAhead;
    int parts;
};

class Plans : public ::testing::TestWithParam<PlanCase> {};

TEST_P(Plans, AreTheMeasuredOnes) {
    const auto& c = GetParam();
    const CopyPlan plan = platform::PlanFor(c.type);
    EXPECT_EQ(plan.way, c.way);
    EXPECT_EQ(plan.allocateAhead, c.allocateAhead);
    EXPECT_EQ(plan.parts, c.parts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Plans,
    ::testing::Values(PlanCase{"ext4", EXT4_SUPER_MAGIC, Way::Buffer, true, 4},
                      PlanCase{"xfs", XFS_SUPER_MAGIC, Way::Buffer, false, 4},
                      PlanCase{"tmpfs", TMPFS_MAGIC, Way::Buffer, false, 2},
                      PlanCase{"btrfs", BTRFS_SUPER_MAGIC, Way::Splice, false, 1},
                      // Not measured: the splice in one thread, as before the table.
                      PlanCase{"fuse", FUSE_SUPER_MAGIC, Way::Splice, false, 1},
                      PlanCase{"overlay", OVERLAYFS_SUPER_MAGIC, Way::Splice, false, 1},
                      PlanCase{"nfs", NFS_SUPER_MAGIC, Way::Splice, false, 1}),
    [](const auto& test) { return std::string(test.param.name); });

// The forced plan is state of the process, so the reset also keeps it from reaching later tests.
// Three parts are forced because btrfs has one in the table: the numbers 3 and then 1 show which
// plan answered.
TEST(Plans, AForcedPlanHoldsUntilReset) {
    platform::SetCopyPlan(CopyPlan{.way = Way::Buffer, .parts = 3});
    EXPECT_EQ(platform::PlanFor(BTRFS_SUPER_MAGIC).parts, 3);
    platform::SetCopyPlan(std::nullopt);
    EXPECT_EQ(platform::PlanFor(BTRFS_SUPER_MAGIC).parts, 1);
}

struct PartsCase {
    const char* name;
    int planParts;
    std::int64_t bytes;
    int copiesInFlight;
    int processors;
    int expected;
};

class Parts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(Parts, SplitOnlyALongRangeCopiedAlone) {
    const auto& c = GetParam();
    EXPECT_EQ(
        platform::PartsFor(CopyPlan{.parts = c.planParts}, c.bytes, c.copiesInFlight, c.processors),
        c.expected);
}

constexpr std::int64_t kLeast = platform::kLeastSplitRange;

// The least length is inclusive: exactly kLeast gives 4 parts, one byte less gives 1. Processors
// cap the plan, so 4 parts on 3 processors become 3, while 15 processors do not raise a plan of
// one.
INSTANTIATE_TEST_SUITE_P(Table, Parts,
                         ::testing::Values(PartsCase{"alone", 4, kLeast, 1, 15, 4},
                                           PartsCase{"one_byte_too_short", 4, kLeast - 1, 1, 15, 1},
                                           PartsCase{"another_copy_in_flight", 4, 1 << 30, 2, 15,
                                                     1},
                                           PartsCase{"fewer_processors", 4, 1 << 30, 1, 3, 3},
                                           PartsCase{"one_processor", 4, 1 << 30, 1, 1, 1},
                                           PartsCase{"plan_of_one", 1, 1 << 30, 1, 15, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
