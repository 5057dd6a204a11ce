#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/files.h"

namespace Code {

// What a trim did to a file, in the program's numbering.
using TrimOutcome = std::int16_t;
inline constexpr TrimOutcome TrimProcessed = 0;
inline constexpr TrimOutcome TrimAborted = 1;     // not longer than the skip count
inline constexpr TrimOutcome TrimNotCropped = 2;  // fewer bytes left than the crop length

inline constexpr const char* LogFileName = "pelbo.log";

// What ProcessFile did to a file: its outcome, its length when it was opened and the bytes
// it holds now.
struct TrimReport {
    TrimOutcome outcome = TrimProcessed;
    std::int64_t lengthBefore = 0;
    std::int64_t lengthAfter = 0;
};

// Shortens `fileName` in place: the old content moves to `fileName` + ".bak", the file gets
// the bytes from `skipCount` on (at most `cropLength` of them when positive) and the outcome
// goes to the log in the current folder. A failure leaves the file as it was and passes on.
// `report`, when given, is told what was done once the log line is written.
void ProcessFile(std::string& fileName, std::int32_t& skipCount, std::int32_t& cropLength,
                 TrimReport* report = nullptr);

// Asked, once the file is open and locked and before anything changes, with the state of the
// file found under its name and whether it is the log the line goes to; false leaves it as it
// is.
using TrimCheck = std::function<bool(const platform::FileState& found, bool isTheLog)>;

// ProcessFile asking `goAhead` first; false when it said no, nothing changed and nothing
// was logged.
bool ProcessFile(std::string& fileName, std::int32_t& skipCount, std::int32_t& cropLength,
                 const TrimCheck& goAhead, TrimReport* report = nullptr);

// Told of the bytes written so far while a file is copied, and of the bytes to copy; empty
// when nobody watches.
using TrimProgress = std::function<void(std::int64_t bytesDone, std::int64_t bytesTotal)>;
void SetTrimProgress(TrimProgress progress);

}  // namespace Code
