#pragma once

#include <cstddef>
#include <string>

namespace Code {

// The longest name a file may have on the file systems Pelbo works on.
inline constexpr std::size_t LongestName = 255;

// Where the new content of `fileName` is written until it is complete: a hidden name beside
// it, the same on every run of that file, so the next run removes what a killed one left.
// It only ever holds new content, never the only copy of the old.
std::string HiddenName(const std::string& fileName);

}  // namespace Code
