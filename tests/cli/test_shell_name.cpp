#include <gtest/gtest.h>

#include <string>

#include "cli/shell_name.h"

namespace {

struct NameCase {
    std::string name;
    std::string shown;
};

class ShellNames : public ::testing::TestWithParam<NameCase> {};

// That a shell reads each rendering back as the same bytes is checked with bash itself by the
// test of the built program; here the exact renderings.
TEST_P(ShellNames, AreQuotedOnlyAsMuchAsNeeded) {
    EXPECT_EQ(Code::ShellName(GetParam().name), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShellNames,
    ::testing::Values(NameCase{"notes.txt", "notes.txt"},
                      NameCase{"a/b-c_d,e+f@g%h=i:j", "a/b-c_d,e+f@g%h=i:j"},
                      NameCase{"azAZ09", "azAZ09"}, NameCase{"`", "'`'"}, NameCase{"{", "'{'"},
                      NameCase{"[", "'['"}, NameCase{"", "''"}, NameCase{"my notes", "'my notes'"},
                      NameCase{"it's", "'it'\\''s'"}, NameCase{"$HOME*", "'$HOME*'"},
                      NameCase{"~x", "'~x'"}, NameCase{"caf\xC3\xA9", "'caf\xC3\xA9'"},
                      NameCase{"back\\slash", "'back\\slash'"}, NameCase{"caf\xE9", "$'caf\\xE9'"},
                      NameCase{"a\nb", "$'a\\x0Ab'"}, NameCase{"\x1B[31m", "$'\\x1B[31m'"},
                      NameCase{"it's\t\\x41", "$'it\\'s\\x09\\\\x41'"},
                      NameCase{"\xFF"
                               "\xC3\xA9",
                               "$'\\xFF\xC3\xA9'"}));

}  // namespace
