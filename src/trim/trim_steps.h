#pragma once

#include <cstdint>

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

}  // namespace Code
