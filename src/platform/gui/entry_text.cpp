/*
 * Turns file lengths and names into display text: a length as a short rounded size or an exact
 * grouped count, a name cut in its middle to a given width. The three functions keep no state and
 * do not call one another; the caller supplies the width measure, so no font is needed here.
 */
#include "platform/entry_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace platform {

std::string ShortSize(std::int64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + " B";
    }
    static constexpr std::array<const char*, 6> kUnits = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    // A long double holds every 64-bit length exactly.
    auto value = static_cast<long double>(bytes) / 1024;
    std::size_t unit = 0;
    // Tests the rounded value, so 1048575 bytes, just under 1024 KiB, becomes "1.0 MiB" and not
    // "1024 KiB".
    while (unit + 1 < kUnits.size() && std::roundl(value) >= 1024) {
        value /= 1024;
        ++unit;
    }
    const long double tenths = std::roundl(value * 10);
    // Compares after rounding: 1536 bytes give 15 tenths, "1.5 KiB", while 9.96 KiB gives 100
    // tenths and shows as "10 KiB".
    if (tenths < 100) {
        const auto whole = static_cast<long long>(tenths);
        return std::to_string(whole / 10) + "." + std::to_string(whole % 10) + " " + kUnits[unit];
    }
    return std::to_string(static_cast<long long>(std::roundl(value))) + " " + kUnits[unit];
}

std::string ExactSize(std::int64_t bytes) {
    const std::string digits = std::to_string(bytes);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::size_t left = digits.size() - i;  // digits from here to the end
        // No comma follows a minus sign: -123456 becomes -123,456.
        if (i > 0 && digits[i - 1] != '-' && left % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return grouped + (bytes == 1 ? " byte" : " bytes");
}

std::u32string ShortenInMiddle(const std::u32string& text, int room,
                               const std::function<int(const std::u32string&)>& widthOf) {
    if (widthOf(text) <= room) {
        return text;
    }
    constexpr std::size_t kLeastEnd = 8;
    const auto shortened = [&](std::size_t kept) {
        // Of 20 kept characters 10 come from the end, of 10 kept 8, of 5 all 5.
        const std::size_t end = std::min(kept, std::max(kept - kept / 2, kLeastEnd));
        return text.substr(0, kept - end) + U'\u2026' + text.substr(text.size() - end);
    };
    // The most characters kept that fit: the width grows with each one kept.
    std::size_t fits = 0;
    std::size_t tooMany = text.size();
    while (tooMany - fits > 1) {
        const std::size_t middle = fits + (tooMany - fits) / 2;
        (widthOf(shortened(middle)) <= room ? fits : tooMany) = middle;
    }
    // When not even one character fits, this is the ellipsis alone, which may be wider than the
    // room.
    return shortened(fits);
}

}  // namespace platform
