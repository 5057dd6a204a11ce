#pragma once

#include <string>

// The processing log as a user reads it, written out here on purpose rather than taken from
// the program, so a changed message shows.

namespace testing_support {

inline constexpr const char* kProcessed = "File processed succesfully.";
inline constexpr const char* kAborted =
    "File length less than or equal to start byte value, aborted.";
inline constexpr const char* kNotCropped =
    "File length after first step less than desired truncated length.  File not truncated.";

inline std::string LogLine(const std::string& name, const std::string& message) {
    return name + "\t\t\t" + message + "\r\n";
}

}  // namespace testing_support
