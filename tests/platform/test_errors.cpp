/*
 * Checks how system errors become the program's own error numbers, and which text each number has.
 * Errno values go in through RaiseErrno, which throws, and through ErrorFromErrno, which returns
 * the number and looks at the path as well. The texts are checked against one table, which feeds
 * the parameterised test and also tells the last test which numbers to leave out. The two uses
 * belong together: between them they cover every number from -5 to 999.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <utility>

#include "platform/errors.h"

namespace {

using platform::ErrorNumber;

struct ErrnoCase {
    int errnoValue;
    ErrorNumber number;
    const char* description;
};

class ErrnoMapping : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoMapping, GivesTheNumberAndItsDescription) {
    const auto& c = GetParam();
    try {
        // The name has no folder part, so ENOENT gives 53 here. With a path whose folder is
        // missing, the same errno gives 76, as MissingFolderPartIsPathNotFound shows.
        platform::RaiseErrno(c.errnoValue, "name-in-the-current-folder");
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test,
        // so the handler below is not entered for it.
        FAIL() << "RaiseErrno returned";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.Number(), c.number);
        EXPECT_EQ(error.Description(), c.description);
        // what() gives a char pointer, which EXPECT_EQ would compare by address; EXPECT_STREQ
        // compares the characters.
        EXPECT_STREQ(error.what(), c.description);
    }
}

// Several errno values share one number where the user is told the same thing: EACCES, EPERM and
// EROFS are all 70. ENOTEMPTY goes with EEXIST, as systems may report either one for a folder that
// still has entries.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrnoMapping,
    ::testing::Values(
        ErrnoCase{ENOENT, 53, "File not found"}, ErrnoCase{ENOTDIR, 76, "Path not found"},
        ErrnoCase{EACCES, 70, "Permission denied"}, ErrnoCase{EPERM, 70, "Permission denied"},
        ErrnoCase{EROFS, 70, "Permission denied"}, ErrnoCase{EEXIST, 58, "File already exists"},
        ErrnoCase{ENOSPC, 61, "Disk full"}, ErrnoCase{EDQUOT, 61, "Disk full"},
        ErrnoCase{EIO, 57, "Device I/O error"}, ErrnoCase{EMFILE, 67, "Too many files"},
        ErrnoCase{ENFILE, 67, "Too many files"},
        ErrnoCase{EXDEV, 74, "Can't rename with different drive"},
        ErrnoCase{EISDIR, 75, "Path/File access error"},
        ErrnoCase{EBUSY, 75, "Path/File access error"}, ErrnoCase{ENOMEDIUM, 71, "Disk not ready"},
        ErrnoCase{ENODEV, 71, "Disk not ready"}, ErrnoCase{ENOMEM, 7, "Out of memory"},
        ErrnoCase{EINVAL, 5, "Invalid procedure call or argument"},
        ErrnoCase{EOVERFLOW, 6, "Overflow"}, ErrnoCase{ERANGE, 6, "Overflow"},
        ErrnoCase{EFBIG, 61, "Disk full"}, ErrnoCase{ENOTEMPTY, 58, "File already exists"},
        ErrnoCase{ENAMETOOLONG, 52, "Bad file name or number"},
        ErrnoCase{EBADF, 52, "Bad file name or number"}, ErrnoCase{ENXIO, 71, "Disk not ready"},
        ErrnoCase{ESTALE, 68, "Device unavailable"}, ErrnoCase{ENOTCONN, 68, "Device unavailable"},
        ErrnoCase{EHOSTDOWN, 68, "Device unavailable"},
        ErrnoCase{ELOOP, 75, "Path/File access error"},
        ErrnoCase{ETXTBSY, 75, "Path/File access error"}));

// The system reports ENOENT for a missing file and for a missing folder on the way to it, so only
// the path can tell 53 from 76. "/tmp" exists, which leaves the file as the missing part.
// "/etc/passwd" exists too but is no folder, hence 76. In the last case the folder is the root
// itself, which is there although nothing stands before the slash.
TEST(ErrnoMapping, MissingFolderPartIsPathNotFound) {
    EXPECT_EQ(platform::ErrorFromErrno(ENOENT, "/no-such-folder-here/file"), 76);
    EXPECT_EQ(platform::ErrorFromErrno(ENOENT, "/tmp/no-such-file-here"), 53);
    EXPECT_EQ(platform::ErrorFromErrno(ENOENT, "/etc/passwd/below-a-file"), 76);
    EXPECT_EQ(platform::ErrorFromErrno(ENOENT, "/no-such-file-at-the-root"), 53);
}

// The number is a plain int, so that rows can also hold numbers the program has no name for; the
// test casts it when it asks for the text.
struct DescriptionCase {
    int number;
    const char* description;
};

class ErrorDescriptions : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(ErrorDescriptions, NameTheFailure) {
    const auto& c = GetParam();
    EXPECT_EQ(platform::ErrorDescription(static_cast<ErrorNumber>(c.number)), c.description);
}

// The text for a number without one of its own. The table rows and both tests at the end compare
// with it, so a change of wording is made here alone.
constexpr const char* kOther = "Application-defined or object-defined error";

// An array with a name, because EveryOtherNumberHasTheGeneralOne searches it too. The rows with
// kOther are mostly the gaps next to numbers that have a text, such as 2 and 4 around 3, or 379
// and 381 around 380. A number that gains a text needs a row here, or the search takes it for one
// without and the test fails.
const DescriptionCase kDescriptions[] = {DescriptionCase{3, "Return without GoSub"},
                                         DescriptionCase{5, "Invalid procedure call or argument"},
                                         DescriptionCase{6, "Overflow"},
                                         DescriptionCase{7, "Out of memory"},
                                         DescriptionCase{9, "Subscript out of range"},
                                         DescriptionCase{11, "Division by zero"},
                                         DescriptionCase{13, "Type mismatch"},
                                         DescriptionCase{18, "User interrupt occurred"},
                                         DescriptionCase{51, "Internal error"},
                                         DescriptionCase{52, "Bad file name or number"},
                                         DescriptionCase{53, "File not found"},
                                         DescriptionCase{54, "Bad file mode"},
                                         DescriptionCase{55, "File already open"},
                                         DescriptionCase{57, "Device I/O error"},
                                         DescriptionCase{58, "File already exists"},
                                         DescriptionCase{59, "Bad record length"},
                                         DescriptionCase{61, "Disk full"},
                                         DescriptionCase{62, "Input past end of file"},
                                         DescriptionCase{63, "Bad record number"},
                                         DescriptionCase{67, "Too many files"},
                                         DescriptionCase{68, "Device unavailable"},
                                         DescriptionCase{70, "Permission denied"},
                                         DescriptionCase{71, "Disk not ready"},
                                         DescriptionCase{74, "Can't rename with different drive"},
                                         DescriptionCase{75, "Path/File access error"},
                                         DescriptionCase{76, "Path not found"},
                                         DescriptionCase{380, "Invalid property value"},
                                         DescriptionCase{0, kOther},
                                         DescriptionCase{2, kOther},
                                         DescriptionCase{4, kOther},
                                         DescriptionCase{8, kOther},
                                         DescriptionCase{10, kOther},
                                         DescriptionCase{12, kOther},
                                         DescriptionCase{56, kOther},
                                         DescriptionCase{60, kOther},
                                         DescriptionCase{64, kOther},
                                         DescriptionCase{66, kOther},
                                         DescriptionCase{69, kOther},
                                         DescriptionCase{72, kOther},
                                         DescriptionCase{73, kOther},
                                         DescriptionCase{77, kOther},
                                         DescriptionCase{379, kOther},
                                         DescriptionCase{381, kOther}};

// Makes one test of each row, so a new row is tested without any other change.
INSTANTIATE_TEST_SUITE_P(Table, ErrorDescriptions, ::testing::ValuesIn(kDescriptions));

// Each number the program raises by name is the one its dialogs are known by, and has a text
// of its own: none falls back to the general description.
TEST(ErrorDescriptions, EachNumberTheProgramRaisesHasItsOwnText) {
    namespace err = platform::err;
    // Each constant stands beside its literal value, so a constant that is renumbered fails here
    // even if its new number has a text. The table above goes further than this list: 3, 9 and 11
    // have texts but no constant here.
    const std::pair<ErrorNumber, int> raised[] = {
        {err::InvalidArgument, 5},   {err::Overflow, 6},       {err::OutOfMemory, 7},
        {err::TypeMismatch, 13},     {err::UserInterrupt, 18}, {err::InternalError, 51},
        {err::BadFileName, 52},      {err::FileNotFound, 53},  {err::FileAlreadyOpen, 55},
        {err::DeviceIO, 57},         {err::FileExists, 58},    {err::DiskFull, 61},
        {err::PastEndOfFile, 62},    {err::TooManyFiles, 67},  {err::DeviceUnavailable, 68},
        {err::PermissionDenied, 70}, {err::DiskNotReady, 71},  {err::RenameAcrossDrives, 74},
        {err::PathFileAccess, 75},   {err::PathNotFound, 76},  {err::InvalidPropertyValue, 380}};
    for (const auto& [named, number] : raised) {
        EXPECT_EQ(named, number);
        // Held as a std::string, so that the comparison with kOther is by content and not by
        // pointer.
        const std::string text = platform::ErrorDescription(named);
        EXPECT_NE(text, kOther) << number;
        EXPECT_FALSE(text.empty()) << number;
    }
}

// Every number the table does not name, negative ones too, has the general description, never
// an empty one: a dialog always says something.
TEST(ErrorDescriptions, EveryOtherNumberHasTheGeneralOne) {
    // The range starts below zero and goes well past 380, the highest number with a text. Numbers
    // that have a row are skipped, those with kOther as well, since the parameterised test has
    // checked them.
    for (int number = -5; number < 1000; ++number) {
        const auto named =
            std::find_if(std::begin(kDescriptions), std::end(kDescriptions),
                         [&](const DescriptionCase& c) { return c.number == number; });
        if (named == std::end(kDescriptions)) {
            EXPECT_EQ(platform::ErrorDescription(static_cast<ErrorNumber>(number)), kOther)
                << number;
        }
    }
}

}  // namespace
