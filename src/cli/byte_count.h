#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Code {

// A number of bytes as a script writes it: what an option field of the window takes
// (optional blanks around an optional sign and decimal digits), optionally followed by K, M or
// G for 1024, 1024² or 1024³ of them; nothing when it is no such number or the bytes fall
// outside [lowest, highest].
std::optional<std::int32_t> ByteCount(const std::string& text, std::int32_t lowest,
                                      std::int32_t highest);

}  // namespace Code
