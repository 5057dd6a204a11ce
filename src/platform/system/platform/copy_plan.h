#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// How a range of more than 1 MiB that cannot share blocks moves on one kind of file system.
// Each choice was measured (docs/performance.md, "How the copy is chosen").
struct CopyPlan {
    enum class Way {
        Splice,  // through a pipe: the source's cached pages are copied once, in the kernel
        Buffer,  // pread/pwrite through a buffer of 256 KiB, of each thread where it is split
    };
    Way way = Way::Splice;
    // The blocks of the whole range are allocated in one call before the copy writes them.
    bool allocateAhead = false;
    // The most threads one range is split over while it is the only copy in flight.
    int parts = 1;
};

// The plan for a file system told by the type fstatfs() gives (f_type); a file system not
// measured gets the splice, in one thread.
CopyPlan PlanFor(std::int64_t fileSystemType);

// From now on every copy follows `plan` rather than its file system's, until this is called
// with std::nullopt; for tests, called while no copy is under way. Only in the test programs
// (platform/seams.h).
void SetCopyPlan(std::optional<CopyPlan> plan);

// Ranges shorter than this are never split: starting threads would cost more than they gain.
constexpr std::int64_t kLeastSplitRange = std::int64_t{32} << 20;

// How many threads copy a range of `bytes` under `plan`: one while other copies are in flight
// (they keep the processors busy already), for a range shorter than kLeastSplitRange, or with
// a single processor; otherwise the plan's parts, never more than the processors this
// process may run on.
int PartsFor(const CopyPlan& plan, std::int64_t bytes, int copiesInFlight, int processors);

}  // namespace platform
