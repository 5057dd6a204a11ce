#include "platform/copy_plan.h"

#include <linux/magic.h>

#include <algorithm>
#include <iterator>

#include "platform/seams.h"

namespace platform {

namespace {

struct Entry {
    std::int64_t type;
    CopyPlan plan;
};

using Way = CopyPlan::Way;

// Measured with 1 GiB, a skip of 1000 and a crop of 512 MiB, the page cache hot:
// - ext4 finds room for each page as a copy writes it (delayed allocation); with the blocks
//   of the whole range allocated in one call first, the copy takes about a quarter less time.
// - On ext4, XFS and tmpfs a read/write loop beat the splice, and a range split over
//   threads, each writing its own pieces, took half the time or less on ext4 and XFS; tmpfs
//   gained from two threads and no more.
// - On btrfs nothing beat the splice: allocating ahead, the loop and more threads all took
//   as long or longer.
constexpr Entry kPlans[] = {
    {EXT4_SUPER_MAGIC, {.way = Way::Buffer, .allocateAhead = true, .parts = 4}},
    {XFS_SUPER_MAGIC, {.way = Way::Buffer, .allocateAhead = false, .parts = 4}},
    {TMPFS_MAGIC, {.way = Way::Buffer, .allocateAhead = false, .parts = 2}},
    {BTRFS_SUPER_MAGIC, {.way = Way::Splice, .allocateAhead = false, .parts = 1}},
};

}  // namespace

// Every copy follows its file system's plan; tests may force one (platform/seams.h).
[[gnu::weak]] std::optional<CopyPlan> seams::ForcedCopyPlan() {
    return std::nullopt;
}

CopyPlan PlanFor(std::int64_t fileSystemType) {
    if (const auto forced = seams::ForcedCopyPlan()) {
        return *forced;
    }
    const auto* found = std::find_if(std::begin(kPlans), std::end(kPlans),
                                     [&](const Entry& e) { return e.type == fileSystemType; });
    return found == std::end(kPlans) ? CopyPlan{} : found->plan;
}

int PartsFor(const CopyPlan& plan, std::int64_t bytes, int copiesInFlight, int processors) {
    if (copiesInFlight > 1 || bytes < kLeastSplitRange) {
        return 1;
    }
    return std::max(1, std::min(plan.parts, processors));
}

}  // namespace platform
