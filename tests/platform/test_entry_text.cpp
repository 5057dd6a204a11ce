/*
 * Checks the texts shown for a file: its size, short for the eye and exact to the byte, and its
 * name cut to a given room. One table of sizes tests both forms of the same number. The name tests
 * hand the shortening their own width function, so they measure in characters instead of pixels
 * and need no font.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/entry_text.h"

namespace {

struct SizeCase {
    std::int64_t bytes;
    const char* shortSize;
    const char* exactSize;
};

class Sizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(Sizes, ReadForTheEyeAndExactly) {
    EXPECT_EQ(platform::ShortSize(GetParam().bytes), GetParam().shortSize);
    EXPECT_EQ(platform::ExactSize(GetParam().bytes), GetParam().exactSize);
}

// 1,126 bytes are 1.0996 KiB and show as 1.1. 10,188 are 9.949 KiB, still 9.9, while 10,189 are
// 9.9502 and round to ten. 1,048,064 are exactly 1023.5 KiB, the first count that rounds up to
// 1024.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Sizes,
    ::testing::Values(SizeCase{0, "0 B", "0 bytes"}, SizeCase{1, "1 B", "1 byte"},
                      SizeCase{999, "999 B", "999 bytes"}, SizeCase{1023, "1023 B", "1,023 bytes"},
                      SizeCase{1024, "1.0 KiB", "1,024 bytes"},
                      SizeCase{1126, "1.1 KiB", "1,126 bytes"},
                      // Below ten the tenths; what rounds to ten is shown whole.
                      SizeCase{10188, "9.9 KiB", "10,188 bytes"},
                      SizeCase{10189, "10 KiB", "10,189 bytes"},
                      SizeCase{524288, "512 KiB", "524,288 bytes"},
                      // What rounds to 1024 of a unit is one of the next.
                      SizeCase{1048063, "1023 KiB", "1,048,063 bytes"},
                      SizeCase{1048064, "1.0 MiB", "1,048,064 bytes"},
                      SizeCase{3221225472, "3.0 GiB", "3,221,225,472 bytes"},
                      SizeCase{std::numeric_limits<std::int64_t>::max(), "8.0 EiB",
                               "9,223,372,036,854,775,807 bytes"}));

// Widths in characters, so what is kept shows as a literal.
int Characters(const std::u32string& text) {
    return static_cast<int>(text.size());
}

// Puts "~" in place of the ellipsis, which no single char can hold. The other characters are
// narrowed one by one, so the text must be ASCII.
std::string Shortened(const std::u32string& text, int room) {
    const std::u32string shown = platform::ShortenInMiddle(text, room, Characters);
    std::string utf8;
    for (const char32_t c : shown) {
        utf8 += c == U'\u2026' ? "~" : std::string(1, static_cast<char>(c));
    }
    return utf8;
}

TEST(ShortenInMiddle, KeepsWhatFitsAndLeavesOutTheMiddle) {
    // The name has 43 characters. In 21, ten from each end fit around the ellipsis; in 12, the end
    // gets eight so that ".tar.img" stays whole, and the start only three.
    const std::u32string name = U"holiday-pictures-from-the-mountains.tar.img";
    EXPECT_EQ(Shortened(name, 100), "holiday-pictures-from-the-mountains.tar.img");
    EXPECT_EQ(Shortened(name, 43), "holiday-pictures-from-the-mountains.tar.img");
    EXPECT_EQ(Shortened(name, 42), "holiday-pictures-fro~the-mountains.tar.img");
    EXPECT_EQ(Shortened(name, 21), "holiday-pi~ns.tar.img");
    EXPECT_EQ(Shortened(name, 12), "hol~.tar.img");
    // Short of room, the end goes last: it tells a backup from its file.
    EXPECT_EQ(Shortened(name, 9), "~.tar.img");
    EXPECT_EQ(Shortened(name, 5), "~.img");
    EXPECT_EQ(Shortened(name, 1), "~");
    EXPECT_EQ(Shortened(name, 0), "~");
    EXPECT_EQ(Shortened(U"", 0), "");
}

TEST(ShortenInMiddle, ANameAndItsBackupNeverLookAlike) {
    const std::u32string names[] = {U"holiday-pictures-from-the-mountains.img",
                                    U"report-of-the-year-two-thousand-and-twenty-six",
                                    U"a-tree-called-oak"};
    for (const auto& name : names) {
        const std::u32string backup = name + U".bak";
        // Five is the ellipsis and the four characters of ".bak"; the last round has room for both
        // names whole.
        for (int room = 5; room <= static_cast<int>(backup.size()) + 1; ++room) {
            EXPECT_NE(Shortened(name, room), Shortened(backup, room))
                << std::string(name.begin(), name.end()) << " in " << room;
        }
    }
}

TEST(ShortenInMiddle, KeepsTheMostThatFitsWhateverTheWidthsOfTheCharacters) {
    // "W" is four times as wide as any other character.
    const auto widthOf = [](const std::u32string& text) {
        int width = 0;
        for (const char32_t c : text) {
            width += c == U'W' ? 4 : 1;
        }
        return width;
    };
    const std::u32string shown = platform::ShortenInMiddle(U"WWWWWWWWWWabcdefgh", 14, widthOf);
    // One W, the ellipsis and the eight letters are 4 + 1 + 8 = 13 wide. A second W would make 17,
    // so one column stays unused.
    EXPECT_EQ(shown, U"W\u2026abcdefgh");
    EXPECT_LE(widthOf(shown), 14);
}

}  // namespace
