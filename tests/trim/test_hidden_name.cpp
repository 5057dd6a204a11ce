#include <gtest/gtest.h>

#include <string>

#include "support/dialogs.h"
#include "support/temp_folder.h"
#include "trim/hidden_name.h"
#include "trim/trim.h"

namespace {

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// A name of `length` bytes of "a", or with "é" (two bytes) at bytes 229 and 230, where a
// shortened hidden name cuts it.
std::string NameOf(std::size_t length, bool multiByte) {
    if (!multiByte) {
        return std::string(length, 'a');
    }
    return std::string(229, 'a') + "\xC3\xA9" + std::string(length - 231, 'a');
}

struct LongName {
    const char* name;
    std::size_t length;
    bool multiByte;
    std::string hidden;  // written out here: a later version must find the same leftover
};

class HiddenNames : public ::testing::TestWithParam<LongName> {};

// The hidden name of a long name is at most 255 bytes: up to 248 bytes ".NAME.pelbo", beyond
// that the name's front, whole characters only, and the FNV-1a hash of the whole name.
TEST_P(HiddenNames, AreAtMostAFileNameLongAndTheSameInEveryVersion) {
    const auto& c = GetParam();
    const std::string name = NameOf(c.length, c.multiByte);
    EXPECT_EQ(Code::HiddenName(name), c.hidden);

    // Such a file is trimmed like any other, and nothing of the trim is left beside it.
    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;  // none expected
    const std::string old = PatternBytes(300);
    WriteBytes(name, old);
    std::string fileName = name;
    std::int32_t skip = 7;
    std::int32_t crop = 0;
    Code::ProcessFile(fileName, skip, crop);
    EXPECT_EQ(ReadBytes(name), old.substr(7));
    EXPECT_EQ(ReadBytes(name + ".bak"), old);
    EXPECT_FALSE(testing_support::Exists(c.hidden));
}

INSTANTIATE_TEST_SUITE_P(
    Table, HiddenNames,
    ::testing::Values(
        LongName{"ascii_248", 248, false, std::string(".") + std::string(248, 'a') + ".pelbo"},
        LongName{"ascii_249", 249, false,
                 std::string(".") + std::string(230, 'a') + ".f44defda8e71d894.pelbo~"},
        LongName{"ascii_250", 250, false,
                 std::string(".") + std::string(230, 'a') + ".924785600b73a84f.pelbo~"},
        LongName{"ascii_251", 251, false,
                 std::string(".") + std::string(230, 'a') + ".032fd0337586c62a.pelbo~"},
        LongName{"multi_byte_248", 248, true,
                 std::string(".") + std::string(229, 'a') + "\xC3\xA9" + std::string(17, 'a') +
                     ".pelbo"},
        LongName{"multi_byte_249", 249, true,
                 std::string(".") + std::string(229, 'a') + ".eee5d72254740c6e.pelbo~"},
        LongName{"multi_byte_250", 250, true,
                 std::string(".") + std::string(229, 'a') + ".64989e5581307d7d.pelbo~"},
        LongName{"multi_byte_251", 251, true,
                 std::string(".") + std::string(229, 'a') + ".1fd2274a85649694.pelbo~"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
