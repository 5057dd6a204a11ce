#pragma once

#include <cstddef>
#include <string>

namespace Code {

// The longest name a file may have on the file systems Pelbo works on.
inline constexpr std::size_t LongestName = 255;

// How many hidden names a file has to choose from.
inline constexpr int HiddenNameCount = 16;

// Where the new content of `fileName` is written until it is complete: a hidden name beside
// it, the same on every run of that file, so the next run finds what a killed one left.
// `choice` 0 is the one normally taken; the others, from 1 to HiddenNameCount - 1, are for
// when a file that is not the program's has that name. No two files share a hidden name.
std::string HiddenName(const std::string& fileName, int choice = 0);

}  // namespace Code
