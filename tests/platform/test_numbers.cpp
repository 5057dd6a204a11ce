/*
 * Checks the conversion of numbers to settings text and back. Singles must survive the round trip
 * exactly, while the parsers for singles, 32-bit and 16-bit integers are held to what they accept
 * and to the error number they raise otherwise. ErrorOf turns a raised error into its number, with
 * 0 for a call that succeeds.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/errors.h"
#include "platform/numbers.h"
#include "support/errors.h"

namespace {

using testing_support::ErrorOf;

TEST(SettingsNumbers, SinglesAreWrittenPlainAndReadBackExactly) {
    for (const float value : {0.0f, 4815.0f, 6390.5f, -120.25f, 1.0e7f, 0.1f, 12345.678f,
                              std::numeric_limits<float>::max()}) {
        const std::string text = platform::FormatSingle(value);
        // The largest single must come out as plain digits too, so an exponent is ruled out even
        // at 39 digits.
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        EXPECT_EQ(platform::ParseSingle(text), value) << text;
    }
    EXPECT_EQ(platform::FormatSingle(4815.0f), "4815");
}

TEST(SettingsNumbers, BlanksAroundNumbersAreAccepted) {
    EXPECT_EQ(platform::ParseSingle("  4815.5 "), 4815.5f);
    EXPECT_EQ(platform::ParseLong("\t-2147483643 "), -2147483643);
    EXPECT_EQ(platform::ParseInteger(" +12"), 12);
}

// One digit after a sign, and a nine first.
TEST(SettingsNumbers, ShortestSignedNumbersAndNinesAreRead) {
    EXPECT_EQ(platform::ParseSingle("+7"), 7.0f);
    EXPECT_EQ(platform::ParseSingle("-7"), -7.0f);
    EXPECT_EQ(platform::ParseSingle("9.5"), 9.5f);
    EXPECT_EQ(platform::ParseInteger("+7"), 7);
    EXPECT_EQ(platform::ParseInteger("-7"), -7);
    EXPECT_EQ(platform::ParseInteger("9"), 9);
}

// An expected number of 0 means that this parser accepts the text, so one row can pass as a single
// and fail as an integer.
struct BadNumber {
    const char* text;
    platform::ErrorNumber single;
    platform::ErrorNumber integer;
};

class BadNumbers : public ::testing::TestWithParam<BadNumber> {};

TEST_P(BadNumbers, AreRefusedWithTheirNumber) {
    const auto& c = GetParam();
    EXPECT_EQ(ErrorOf([&] { platform::ParseSingle(c.text); }), c.single) << c.text;
    EXPECT_EQ(ErrorOf([&] { platform::ParseInteger(c.text); }), c.integer) << c.text;
}

// "1e60" is a well-formed single that is too large, hence 6, but no integer at all, hence 13.
// 32768 and -32769 lie one step outside the 16-bit range and still fit a single.
INSTANTIATE_TEST_SUITE_P(Table, BadNumbers,
                         ::testing::Values(BadNumber{"", 13, 13}, BadNumber{"   ", 13, 13},
                                           BadNumber{"abc", 13, 13}, BadNumber{"12abc", 13, 13},
                                           BadNumber{"1 2", 13, 13}, BadNumber{"+-3", 13, 13},
                                           BadNumber{"nan", 13, 13}, BadNumber{"inf", 13, 13},
                                           BadNumber{"1e60", 6, 13}, BadNumber{"32768", 0, 6},
                                           BadNumber{"-32769", 0, 6}, BadNumber{"1.5", 0, 13}));

TEST(SettingsNumbers, LongRange) {
    EXPECT_EQ(platform::ParseLong("2147483647"), 2147483647);
    EXPECT_EQ(ErrorOf([] { platform::ParseLong("2147483648"); }), 6);
}

}  // namespace
