/*
 * Checks the reading of the command line in three tables: single byte counts, whole lines turned
 * into a request, and the choice between a command line run and the window. The tests build an
 * argument array from a row, with the program's name in front, call one function and compare its
 * result. Nothing is trimmed and no file is opened, so the file names in the rows need not exist.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/byte_count.h"
#include "cli/cli_options.h"

namespace {

using Code::CliRequest;

constexpr std::int32_t kMost = 2147483647;
// Written as a subtraction because 2147483648, without its minus sign, does not fit a 32-bit int.
constexpr std::int32_t kLeast = -2147483647 - 1;

// An empty `bytes` means that the text must be refused. `lowest` is 0 for the range of --skip and
// kLeast for that of --crop.
struct CountCase {
    const char* text;
    std::int32_t lowest;
    std::optional<std::int32_t> bytes;
};

class ByteCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(ByteCounts, AreReadAsTheWindowsFieldsWithPowersOf1024) {
    const auto& c = GetParam();
    EXPECT_EQ(Code::ByteCount(c.text, c.lowest, kMost), c.bytes) << '"' << c.text << '"';
}

// The limits are tried from both sides: 2097152K is 2^31, one too many, while 2097151K is
// 2147482624, or kMost - 1023. -2G is exactly the lowest value. Blanks may surround a count but
// not part the number from its letter, and a small k is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ByteCounts,
    ::testing::Values(CountCase{"0", 0, 0}, CountCase{"1000", 0, 1000}, CountCase{" 12\t", 0, 12},
                      CountCase{"+7", 0, 7}, CountCase{"1K", 0, 1024}, CountCase{"3M", 0, 3 << 20},
                      CountCase{"1G", 0, 1 << 30}, CountCase{" 2K ", 0, 2048},
                      CountCase{"2147483647", 0, kMost}, CountCase{"2G", 0, std::nullopt},
                      CountCase{"2097152K", 0, std::nullopt},
                      CountCase{"2097151K", 0, kMost - 1023},
                      CountCase{"2147483648", 0, std::nullopt}, CountCase{"-1", 0, std::nullopt},
                      CountCase{"-1", kLeast, -1}, CountCase{"-2G", kLeast, kLeast},
                      CountCase{"-3G", kLeast, std::nullopt}, CountCase{"", 0, std::nullopt},
                      CountCase{"K", 0, std::nullopt}, CountCase{"1 K", 0, std::nullopt},
                      CountCase{"1k", 0, std::nullopt}, CountCase{"1KK", 0, std::nullopt},
                      CountCase{"1.5K", 0, std::nullopt}, CountCase{"0x10", 0, std::nullopt},
                      CountCase{"1T", 0, std::nullopt}, CountCase{"abc", 0, std::nullopt}));

// The defaults let the rows for help, version and errors stop after the problem text.
struct LineCase {
    std::vector<const char*> arguments;  // after the program's name
    CliRequest::Kind kind;
    std::string problem;
    std::int32_t skipCount = 0;
    std::int32_t cropLength = 0;
    bool dryRun = false;
    bool quiet = false;
    std::vector<std::string> files = {};
};

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, AreReadIntoARequest) {
    const auto& c = GetParam();
    std::vector<const char*> argv = {"pelbo"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    // No null pointer closes this array, so the count alone says where it ends.
    const auto request = Code::ReadCliRequest(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(request.kind, c.kind);
    EXPECT_EQ(request.problem, c.problem);
    // The options are compared for a trim request alone; the rows of other kinds say nothing about
    // them.
    if (c.kind == CliRequest::Kind::Trim) {
        EXPECT_EQ(request.options.skipCount, c.skipCount);
        EXPECT_EQ(request.options.cropLength, c.cropLength);
        EXPECT_EQ(request.options.dryRun, c.dryRun);
        EXPECT_EQ(request.options.quiet, c.quiet);
        EXPECT_EQ(request.options.files, c.files);
    }
}

// Ends with the opening quote, so a row adds the refused text and the closing one: "12Q'"
// completes the message.
const std::string kSkipRange =
    "option '--skip' needs a whole number of bytes from 0 to 2147483647, with K, M or G after "
    "it for KiB, MiB or GiB, not '";
const std::string kCropRange =
    "option '--crop' needs a whole number of bytes from -2147483648 to 2147483647, with K, M or "
    "G after it for KiB, MiB or GiB, not '";

using K = CliRequest::Kind;
// Of two --skip options the last counts, but of -v and --help the first. An unknown option is an
// error even after --help. After --crop, -5 is a value and not an option. The first -- ends the
// options, so a second one is a file name. A skip of 0 is enough to do; --quiet alone is not.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLines,
    ::testing::Values(
        LineCase{{"--skip", "10", "a"}, K::Trim, "", 10, 0, false, false, {"a"}},
        LineCase{{"--crop=4K", "a", "b/c"}, K::Trim, "", 0, 4096, false, false, {"a", "b/c"}},
        LineCase{
            {"a", "--skip=1", "--crop", "-5", "b"}, K::Trim, "", 1, -5, false, false, {"a", "b"}},
        LineCase{{"--skip", "1", "--skip", "2", "a"}, K::Trim, "", 2, 0, false, false, {"a"}},
        LineCase{
            {"--dry-run", "--quiet", "--skip", "0", "-"}, K::Trim, "", 0, 0, true, true, {"-"}},
        LineCase{{"--dry-run", "--skip", "1", "a"}, K::Trim, "", 1, 0, true, false, {"a"}},
        LineCase{{"--quiet", "--crop", "1M", "a"}, K::Trim, "", 0, 1 << 20, false, true, {"a"}},
        LineCase{{"--skip", "3", "--", "--crop", "-x", "--"},
                 K::Trim,
                 "",
                 3,
                 0,
                 false,
                 false,
                 {"--crop", "-x", "--"}},
        LineCase{{"--skip", "3", "--help", "a"}, K::Help, ""},
        LineCase{{"--skip", "3", "-v", "--help"}, K::Version, ""},
        LineCase{{"--skip", "3", "--help", "--frob"}, K::Wrong, "unknown option '--frob'"},
        LineCase{{"--skip", "12Q", "a"}, K::Wrong, kSkipRange + "12Q'"},
        LineCase{{"--skip=-1", "a"}, K::Wrong, kSkipRange + "-1'"},
        LineCase{{"--skip", "", "a"}, K::Wrong, kSkipRange + "'"},
        LineCase{{"--crop", "2G", "a"}, K::Wrong, kCropRange + "2G'"},
        LineCase{{"a", "--skip"}, K::Wrong, "option '--skip' needs a value"},
        LineCase{
            {"--dry-run=yes", "--skip", "1", "a"}, K::Wrong, "option '--dry-run' takes no value"},
        LineCase{{"--skip", "1", "-style", "Fusion", "a"}, K::Wrong, "unknown option '-style'"},
        LineCase{{"--quiet", "a"}, K::Wrong, "nothing to do: give --skip, --crop or both"},
        LineCase{{"--skip", "1"}, K::Wrong, "no file to trim"},
        LineCase{{"--skip", "1", "--"}, K::Wrong, "no file to trim"}));

// `arguments` leaves out the program's name, which the test puts in front.
struct ModeCase {
    std::vector<const char*> arguments;
    bool fromTheCommandLine;
};

class Modes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(Modes, OnlyTheTrimmingOptionsLeaveTheWindowClosed) {
    const auto& c = GetParam();
    std::vector<const char*> argv = {"pelbo"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(Code::IsCommandLineRun(static_cast<int>(argv.size()), argv.data()),
              c.fromTheCommandLine);
}

// The option must match as a whole and stand before any --: --skiprope and a --skip after -- both
// open the window, as does --help alone. --crop=5 counts even with no file named.
INSTANTIATE_TEST_SUITE_P(
    Table, Modes,
    ::testing::Values(ModeCase{{}, false}, ModeCase{{"--help"}, false},
                      ModeCase{{"-style", "Fusion"}, false}, ModeCase{{"notes.txt"}, false},
                      ModeCase{{"--", "--skip"}, false}, ModeCase{{"--skiprope"}, false},
                      ModeCase{{"a", "--skip", "1"}, true}, ModeCase{{"--crop=5"}, true},
                      ModeCase{{"--dry-run"}, true}, ModeCase{{"--quiet"}, true}));

}  // namespace
