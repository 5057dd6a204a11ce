/*
 * Checks how a given path is split into folder and name, and how an exception becomes the sentence
 * the user reads. The two steps run in that order: the split path goes into FailureText together
 * with the exception. The action and subject an error carries choose the wording, and the folder
 * of the given path is put before a file's bare name. The tables hold whole sentences, so a change
 * of a single word shows here.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>

#include "cli/failure_text.h"
#include "platform/errors.h"

namespace {

using platform::Action;

struct SplitCase {
    std::string path;
    std::string folder;
    std::string name;
};

class GivenFiles : public ::testing::TestWithParam<SplitCase> {};

TEST_P(GivenFiles, AreSplitIntoTheirFolderAndName) {
    const auto& c = GetParam();
    const auto given = Code::SplitGiven(c.path);
    EXPECT_EQ(given.path, c.path);
    EXPECT_EQ(given.folder, c.folder);
    EXPECT_EQ(given.name, c.name);
}

// The split is at the last slash: "d/e/a.b" gives "d/e" and "a.b". Without a slash the folder is
// ".", for "/a" it is "/" rather than empty, and "d/" leaves an empty name. The last row has a
// byte that is not valid UTF-8 and a newline, which must come through unchanged.
INSTANTIATE_TEST_SUITE_P(Table, GivenFiles,
                         ::testing::Values(SplitCase{"a", ".", "a"}, SplitCase{"./a", ".", "a"},
                                           SplitCase{"d/e/a.b", "d/e", "a.b"},
                                           SplitCase{"/a", "/", "a"}, SplitCase{"/x/a", "/x", "a"},
                                           SplitCase{"d/", "d", ""},
                                           SplitCase{"d\xFF/\n", "d\xFF", "\n"}));

struct FailureCase {
    std::string path;  // as given
    platform::Error error;
    std::string text;
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, NameTheStepAndTheReason) {
    const auto& c = GetParam();
    // The error is wrapped as its declared type, platform::Error, without being thrown here.
    EXPECT_EQ(Code::FailureText(Code::SplitGiven(c.path), std::make_exception_ptr(c.error)),
              c.text);
}

// Passes the errno value on beside the code mapped from it; the rows made this way expect the
// system's words for that value, such as "Input/output error" for EIO.
platform::Error From(int errnoValue, const std::string& subject, Action action) {
    return platform::Error(platform::ErrorFromErrno(errnoValue), errnoValue, subject, action);
}

// One action reads differently by subject: Rename of "notes.txt" is the backup step, Rename of
// "notes.txt.bak" or ".notes.txt.pelbo" puts the new content in place. A folder of "." is not
// shown, and quotes enclose the whole path, as in 'd/.my notes.pelbo'. With an errno of 0 the
// reason comes from the error code. An error without subject and known action becomes "cannot trim
// it".
INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    ::testing::Values(
        FailureCase{"notes.txt", From(ENOENT, "notes.txt", Action::Open),
                    "cannot open notes.txt: No such file or directory"},
        FailureCase{"d/notes.txt", From(EIO, "notes.txt", Action::Read),
                    "cannot read d/notes.txt: Input/output error"},
        FailureCase{"d/notes.txt", From(EACCES, "notes.txt", Action::Link),
                    "cannot make the backup d/notes.txt.bak: Permission denied"},
        FailureCase{"notes.txt", From(EACCES, "notes.txt", Action::Rename),
                    "cannot make the backup notes.txt.bak: Permission denied"},
        FailureCase{"notes.txt", From(EISDIR, "notes.txt.bak", Action::Delete),
                    "cannot delete the old backup notes.txt.bak: Is a directory"},
        FailureCase{"notes.txt", From(ENAMETOOLONG, "notes.txt.bak", Action::Link),
                    "cannot make the backup notes.txt.bak: File name too long"},
        FailureCase{"notes.txt", From(EBUSY, "notes.txt.bak", Action::Rename),
                    "cannot put the new content in place of notes.txt: Device or resource busy"},
        FailureCase{"d/my notes", From(ENOSPC, ".my notes.pelbo", Action::Write),
                    "cannot write the new content to 'd/.my notes.pelbo': No space left on device"},
        FailureCase{"notes.txt", From(EACCES, ".notes.txt.pelbo", Action::Create),
                    "cannot write the new content to .notes.txt.pelbo: Permission denied"},
        FailureCase{"notes.txt", From(EPERM, ".notes.txt.pelbo", Action::Attributes),
                    "cannot give the new content the owner, group and rights of notes.txt: "
                    "Operation not permitted"},
        FailureCase{"notes.txt", From(EXDEV, ".notes.txt.pelbo", Action::Rename),
                    "cannot put the new content in place of notes.txt: Invalid cross-device link"},
        FailureCase{"d/notes.txt", From(EISDIR, "pelbo.log", Action::Open),
                    "cannot open the log d/pelbo.log: Is a directory"},
        FailureCase{"notes.txt", From(EDQUOT, "pelbo.log", Action::Write),
                    "cannot write to the log pelbo.log: Disk quota exceeded"},
        FailureCase{"gone/notes.txt", From(ENOENT, "gone", Action::OpenFolder),
                    "cannot open the folder gone: No such file or directory"},
        FailureCase{"notes.txt",
                    platform::Error(platform::err::FileAlreadyOpen, 0, "notes.txt", Action::Open),
                    "cannot open notes.txt: File already open"},
        FailureCase{"caf\xE9", From(ENOENT, "caf\xE9", Action::Open),
                    "cannot open $'caf\\xE9': No such file or directory"},
        FailureCase{"notes.txt", platform::Error(platform::err::FileExists),
                    "cannot trim it: File already exists"},
        FailureCase{"notes.txt", From(EIO, "", Action::Unknown),
                    "cannot trim it: Input/output error"}));

TEST(Failures, ThatAreNoNumberedErrorsAreToldAsTheWindowTellsThem) {
    const auto file = Code::SplitGiven("a");
    EXPECT_EQ(Code::FailureText(file, std::make_exception_ptr(std::bad_alloc())),
              "cannot trim it: Out of memory");
    // The exception's own text, "x", must not reach the user.
    EXPECT_EQ(Code::FailureText(file, std::make_exception_ptr(std::logic_error("x"))),
              "cannot trim it: Internal error");
    // A null pointer holds no exception, so the sentence ends without a colon or reason.
    EXPECT_EQ(Code::FailureText(file, nullptr), "cannot trim it");
}

}  // namespace
