#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/replacement.h"
#include "support/errors.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ErrorOf;
using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// What is left of a cut line is what the next call reads.
TEST(BoundedLines, ALineBeyondTheLimitComesBackCutOneBytePastIt) {
    const TempFolder folder;
    WriteBytes("t.txt", "four\r\n123456\r\nnext\r\n");
    auto in = platform::TextReader::Open("t.txt");
    EXPECT_EQ(in.ReadLine(4), "four");
    EXPECT_EQ(in.ReadLine(4), "12345");
    EXPECT_EQ(in.ReadLine(4), "6");
    EXPECT_EQ(in.ReadLine(4), "next");
    WriteBytes("u.txt", "12345");
    auto unended = platform::TextReader::Open("u.txt");
    EXPECT_EQ(unended.ReadLine(4), "12345");
    EXPECT_EQ(ErrorOf([&] { unended.ReadLine(4); }), 62);
}

// Without a limit a line of any length is read whole; with one, reading stops just past it.
TEST(BoundedLines, AFiftyMiBLineIsReadWholeOrCutAtTheLimit) {
    const TempFolder folder;
    const std::string huge(50 << 20, 'x');
    WriteBytes("t.txt", huge + "\nend\n");
    auto in = platform::TextReader::Open("t.txt");
    EXPECT_EQ(in.ReadLine(), huge);
    EXPECT_EQ(in.ReadLine(), "end");
    auto cut = platform::TextReader::Open("t.txt");
    EXPECT_EQ(cut.ReadLine(4096).size(), 4097u);
}

TEST(Replacement, TakesTheNamesPlaceOnlyOnCommit) {
    const TempFolder folder;
    WriteBytes("t.ini", "old\r\n");
    {
        auto dropped = platform::TextReplacement::Begin("t.ini");
        dropped.WriteLine("never");
    }
    EXPECT_EQ(ReadBytes("t.ini"), "old\r\n");
    auto kept = platform::TextReplacement::Begin("t.ini");
    kept.WriteLine("new");
    kept.WriteLine("");
    EXPECT_EQ(ReadBytes("t.ini"), "old\r\n");
    kept.Commit();
    EXPECT_EQ(ReadBytes("t.ini"), "new\r\n\r\n");
    EXPECT_EQ(Names(), (std::set<std::string>{"t.ini"}));
}

// Only what looks like a leftover of this file's replacement, untouched for a minute, goes.
TEST(Replacement, RemovesOldLeftoversOfItsOwnOnly) {
    const TempFolder folder;
    const std::string lookAlikes[] = {".t.ini.abcdefgh", ".t.ini.fresh123", ".u.ini.abcdefgh",
                                      ".t.ini.toolongname", "t.ini.abcdefgh"};
    for (const auto& name : lookAlikes) {
        WriteBytes(name, "x");
    }
    const timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    for (const auto& name :
         {".t.ini.abcdefgh", ".u.ini.abcdefgh", ".t.ini.toolongname", "t.ini.abcdefgh"}) {
        ASSERT_EQ(::utimensat(AT_FDCWD, name, old, 0), 0);
    }
    auto replacement = platform::TextReplacement::Begin("t.ini");
    replacement.Commit();
    EXPECT_EQ(Names(), (std::set<std::string>{"t.ini", ".t.ini.fresh123", ".u.ini.abcdefgh",
                                              ".t.ini.toolongname", "t.ini.abcdefgh"}));
}

TEST(Replacement, MakesAFileThatWasNotThereAndRefusesAFolderAtTheName) {
    const TempFolder folder;
    auto fresh = platform::TextReplacement::Begin("t.ini");
    fresh.WriteLine("line");
    fresh.Commit();
    EXPECT_EQ(ReadBytes("t.ini"), "line\r\n");
    ASSERT_EQ(::mkdir("d.ini", 0700), 0);
    EXPECT_EQ(ErrorOf([] { platform::TextReplacement::Begin("d.ini"); }), 75);
    EXPECT_EQ(ErrorOf([] { platform::TextReplacement::Begin("missing/t.ini"); }), 76);
}

}  // namespace
