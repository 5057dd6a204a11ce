#pragma once

#include <cstdint>
#include <string>

// Conversions between numbers and their texts: plain decimal, read back with blanks allowed
// around them and an optional sign. A text that is no number fails with 13 "Type mismatch",
// a number beyond the type's range with 6 "Overflow".

namespace platform {

std::string FormatSingle(float value);
float ParseSingle(const std::string& text);
std::int32_t ParseLong(const std::string& text);
std::int16_t ParseInteger(const std::string& text);

}  // namespace platform
