/*
 * Splits off a K, M or G suffix, parses what remains, then multiplies and checks the range in 64
 * bits.
 */
#include "cli/byte_count.h"

#include "platform/errors.h"
#include "platform/numbers.h"

namespace Code {

std::optional<std::int32_t> ByteCount(const std::string& text, std::int32_t lowest,
                                      std::int32_t highest) {
    std::string number = text;
    // Blanks after the suffix are passed over here and erased along with it, so "4K " leaves "4"
    // and gives 4096.
    const auto last = number.find_last_not_of(" \t");
    std::int64_t unit = 1;
    if (last != std::string::npos) {
        switch (number[last]) {
            case 'K':
                unit = std::int64_t{1} << 10;
                break;
            case 'M':
                unit = std::int64_t{1} << 20;
                break;
            case 'G':
                unit = std::int64_t{1} << 30;
                break;
            default:
                break;
        }
        if (unit != 1) {
            number.erase(last);
            // The suffix follows the digits at once: "1 K" is no count.
            if (number.empty() || number.back() == ' ' || number.back() == '\t') {
                return std::nullopt;
            }
        }
    }
    std::int64_t value = 0;
    try {
        value = std::int64_t{platform::ParseLong(number)} * unit;
    } catch (const platform::Error&) {
        return std::nullopt;
    }
    // Checked after the multiplication: 2G is 2147483648, one more than an int32 holds, and is
    // refused here before the cast could change it.
    if (value < lowest || value > highest) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace Code
