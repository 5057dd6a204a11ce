/*
 * Plans and carries out the shortening of one file: its length and the two numbers give an outcome
 * and a byte count, and that many bytes are copied from the skip offset into a new file. An
 * aborted plan returns before either file is opened. One progress callback, held in a static, is
 * told of the copying.
 */
#include "platform/files.h"
#include "trim/trim.h"
#include "trim/trim_steps.h"

namespace Code {

namespace {

TrimProgress& Progress() {
    static TrimProgress progress;
    return progress;
}

}  // namespace

void SetTrimProgress(TrimProgress progress) {
    Progress() = std::move(progress);
}

TrimOutcome PlanTrim(std::int64_t fileLength, std::int32_t skipCount, std::int32_t& cropLength,
                     std::int64_t& count) {
    // Equality counts as too short: 100 bytes with a skip of 100 abort, and so does an empty file
    // with a skip of 0.
    if (skipCount >= fileLength) {
        count = 0;
        return TrimAborted;
    }
    const std::int64_t keptBytes = fileLength - skipCount;
    TrimOutcome outcome = TrimProcessed;
    // At least one byte remains here, so a zero or negative crop length never enters this branch
    // and keeps everything. With 800 bytes left, a crop of 900 becomes 0 and count 800; a crop of
    // 500 gives count 500.
    if (keptBytes < cropLength) {
        cropLength = 0;
        outcome = TrimNotCropped;
    }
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

TrimOutcome TrimFile(std::string& sourceName, std::string& targetName, std::int32_t& skipCount,
                     std::int32_t& cropLength) {
    std::int64_t count = 0;
    const TrimOutcome outcome =
        PlanTrim(platform::FileLength(sourceName), skipCount, cropLength, count);
    if (outcome == TrimAborted) {
        return outcome;
    }
    auto source = platform::ByteReader::Open(sourceName);
    auto target = platform::ByteWriter::CreateNew(targetName, source.PermissionBits());
    try {
        CopyKeptBytes(source, skipCount, count, target);
        source.Close();
        target.Close();
    } catch (...) {
        // A failed copy or close drops the partly written target before the error passes on.
        target.Discard();
        throw;
    }
    return outcome;
}

}  // namespace Code
