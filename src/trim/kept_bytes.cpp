// The bytes a trim keeps: which they are, their copy, and who is told how far it has come.

#include "platform/files.h"
#include "trim/trim.h"
#include "trim/trim_steps.h"

namespace Code {

namespace {

// Built on first use and shared by the setter and the copy.
TrimProgress& Progress() {
    static TrimProgress progress;
    return progress;
}

}  // namespace

void SetTrimProgress(TrimProgress progress) {
    Progress() = std::move(progress);
}

// With 100 bytes and a skip of 10, a crop of 50 gives a count of 50; a crop of 95 exceeds the 90
// left, so the caller's cropLength becomes 0 and count 90.
TrimOutcome PlanTrim(std::int64_t fileLength, std::int32_t skipCount, std::int32_t& cropLength,
                     std::int64_t& count) {
    // Equality aborts too, so an empty file does even with a skip of 0.
    if (skipCount >= fileLength) {
        count = 0;
        return TrimAborted;
    }
    const std::int64_t keptBytes = fileLength - skipCount;
    TrimOutcome outcome = TrimProcessed;
    if (keptBytes < cropLength) {
        cropLength = 0;
        outcome = TrimNotCropped;
    }
    // A cropLength of 0, passed in or set just above, means no limit.
    count = cropLength > 0 ? cropLength : keptBytes;
    return outcome;
}

void CopyKeptBytes(platform::ByteReader& source, std::int32_t skipCount, std::int64_t count,
                   platform::ByteWriter& target) {
    platform::CopyProgress onCopy;
    if (Progress()) {
        onCopy = [count](std::int64_t done) { Progress()(done, count); };
    }
    platform::CopyBytes(source, skipCount, count, target, onCopy);
}

}  // namespace Code
