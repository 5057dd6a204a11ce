/*
 * Converts numbers to text and back, independent of the locale. The parsers share one template, so
 * blanks, signs and failures are treated alike for each number type.
 */
#include "platform/numbers.h"

#include <charconv>

#include "platform/errors.h"

namespace platform {

namespace {

std::string_view WithoutBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string_view(text).substr(first, last - first + 1);
}

template <typename Number>
Number Parse(const std::string& text) {
    std::string_view digits = WithoutBlanks(text);
    // from_chars accepts no leading plus, so it is dropped here. "+-5" keeps its plus and then
    // fails the check of the first character below.
    if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') {
        digits.remove_prefix(1);
    }
    // Only digits make a number: no "inf" or "nan".
    const auto body = digits.substr(!digits.empty() && digits.front() == '-' ? 1 : 0);
    if (body.empty() || (body.front() != '.' && (body.front() < '0' || body.front() > '9'))) {
        Raise(err::TypeMismatch);
    }
    Number value{};
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Tested before the leftover text, so "40000x" read as 16 bits is an Overflow, not a
    // TypeMismatch.
    if (error == std::errc::result_out_of_range) {
        Raise(err::Overflow);
    }
    // The whole text must be used up: "1.5" read as an integer stops at the point and is refused.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        Raise(err::TypeMismatch);
    }
    return value;
}

}  // namespace

std::string FormatSingle(float value) {
    // The shortest plain decimal that reads back as the same single-precision number.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, result.ptr);
}

float ParseSingle(const std::string& text) {
    return Parse<float>(text);
}

std::int32_t ParseLong(const std::string& text) {
    return Parse<std::int32_t>(text);
}

std::int16_t ParseInteger(const std::string& text) {
    return Parse<std::int16_t>(text);
}

}  // namespace platform
