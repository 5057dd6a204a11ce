#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/files.h"
#include "trim/trim.h"

namespace Code {

// How a file of `fileLength` bytes is trimmed: the outcome, and in `count` how many bytes
// from `skipCount` on stay. Sets `cropLength` to 0 when fewer bytes remain than it asks for.
TrimOutcome PlanTrim(std::int64_t fileLength, std::int32_t skipCount, std::int32_t& cropLength,
                     std::int64_t& count);

// Copies the `count` bytes from `skipCount` on to the start of `target`, telling whoever
// watches the progress.
void CopyKeptBytes(platform::ByteReader& source, std::int32_t skipCount, std::int64_t count,
                   platform::ByteWriter& target);

// The name as the log shows it: each control character as an escape (\t, \r, \n, \xNN),
// so a name gives exactly one line; every other byte as it is, a backslash too.
std::string LogName(const std::string& fileName);

// The new content of a file written ahead of its turn: complete and closed under a hidden
// name, with the file it came from still open and locked, and what the trim plans for it.
struct NewContent {
    platform::ByteReader source;
    const platform::Folder* place;  // where the hidden file lies: the run's folder or its own
    std::string name;               // the hidden name
    TrimOutcome outcome = TrimProcessed;
    std::int64_t count = 0;       // the bytes kept
    std::int32_t cropLength = 0;  // as PlanTrim left it
    // Given the hidden name once the old file holds it beside its backup name, to remove it
    // later; without it the name is removed at once.
    std::function<void(const std::string&)> removeLater = nullptr;
    // Offered the file once its trim is done, to close it later; what it does not take, and
    // without it, closes with this.
    std::function<void(platform::ByteReader&&)> closeLater = nullptr;
};

// Opens `fileName` in the run's folder, locked, and writes its new content under a hidden
// name in `place` (the run's folder, or a folder of the run's own in it), telling `onCopy` of
// the bytes copied and to copy; nothing when the file is not longer than the skip count and
// needs no copy. With `place` a folder of the run's own, a leftover of a killed trim beside
// the file is cleared as a trim at its turn clears it, unless `nothingBeside` says no hidden
// name of the file was there when the run started. Nothing else changes; a failure leaves
// nothing behind.
std::optional<NewContent> WriteAhead(const std::string& fileName, std::int32_t skipCount,
                                     std::int32_t cropLength, const platform::Folder& place,
                                     bool nothingBeside, const TrimProgress& onCopy);

// ProcessFile for a file whose new content `made` was written ahead: asks `goAhead`, then puts
// it in place, with the log line, as ProcessFile does. The hidden file goes on No or failure.
bool ProcessFile(std::string& fileName, NewContent& made, std::int32_t& cropLength,
                 const TrimCheck& goAhead, TrimReport* report = nullptr);

}  // namespace Code
