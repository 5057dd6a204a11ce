#include <gtest/gtest.h>

#include <cerrno>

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
        platform::RaiseErrno(c.errnoValue, "name-in-the-current-folder");
        FAIL() << "RaiseErrno returned";
    } catch (const platform::Error& error) {
        EXPECT_EQ(error.Number(), c.number);
        EXPECT_EQ(error.Description(), c.description);
        EXPECT_STREQ(error.what(), c.description);
    }
}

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
        ErrnoCase{EOVERFLOW, 6, "Overflow"}));

TEST(ErrnoMapping, MissingFolderPartIsPathNotFound) {
    EXPECT_EQ(platform::ErrorFromErrno(ENOENT, "/no-such-folder-here/file"), 76);
    EXPECT_EQ(platform::ErrorFromErrno(ENOENT, "/tmp/no-such-file-here"), 53);
    EXPECT_EQ(platform::ErrorFromErrno(ENOENT, "/etc/passwd/below-a-file"), 76);
}

TEST(ErrorDescriptions, EveryNumberHasOne) {
    EXPECT_EQ(platform::ErrorDescription(13), "Type mismatch");
    EXPECT_EQ(platform::ErrorDescription(62), "Input past end of file");
    for (int number = -5; number < 1000; ++number) {
        EXPECT_FALSE(platform::ErrorDescription(static_cast<ErrorNumber>(number)).empty())
            << number;
    }
}

}  // namespace
