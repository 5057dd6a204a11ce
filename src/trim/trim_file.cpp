#include "platform/files.h"
#include "trim/trim.h"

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

TrimOutcome TrimFile(std::string& sourceName, std::string& targetName, std::int32_t& skipCount,
                     std::int32_t& cropLength) {
    const std::int64_t fileLength = platform::FileLength(sourceName);
    if (skipCount >= fileLength) {
        return TrimAborted;
    }
    const std::int64_t keptBytes = fileLength - skipCount;
    TrimOutcome outcome = TrimProcessed;
    if (keptBytes < cropLength) {
        cropLength = 0;
        outcome = TrimNotCropped;
    }

    auto source = platform::ByteReader::Open(sourceName);
    auto target = platform::ByteWriter::CreateNew(targetName, source.PermissionBits());
    const std::int64_t count = cropLength > 0 ? cropLength : keptBytes;
    try {
        platform::CopyProgress onCopy;
        if (Progress()) {
            onCopy = [count](std::int64_t done) { Progress()(done, count); };
        }
        platform::CopyBytes(source, skipCount, count, target, onCopy);
        source.Close();
        target.Close();
    } catch (...) {
        target.Discard();
        throw;
    }
    return outcome;
}

}  // namespace Code
