#pragma once

#include <cstdint>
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

}  // namespace Code
