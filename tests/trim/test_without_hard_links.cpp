#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/faults.h"
#include "support/errors.h"
#include "support/log_lines.h"
#include "support/refused_calls.h"
#include "support/temp_folder.h"
#include "trim/trim.h"

// File systems without hard links (FAT, exFAT and the like), some of which cannot exchange two
// names either. None can be mounted on every machine the tests run on, so a child process
// whose calls fail as they would there stands in for one.

namespace {

using platform::faults::Step;
using testing_support::Exists;
using testing_support::FolderEntries;
using testing_support::kNoFilter;
using testing_support::LogLine;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::RefusedCall;
using testing_support::WriteBytes;

constexpr int kExchangeWorks = 0;

// link() fails with EPERM, as on FAT; with `exchangeError`, so does an exchange of two names.
int WithoutHardLinks(int exchangeError, const std::function<int()>& body) {
    std::vector<RefusedCall> refusals = {{SYS_linkat, EPERM}};
#ifdef SYS_link
    refusals.push_back({SYS_link, EPERM});
#endif
    if (exchangeError != kExchangeWorks) {
        refusals.push_back({SYS_renameat2, exchangeError, 4, RENAME_EXCHANGE, true});
    }
    return testing_support::WithRefusedCalls(refusals, body);
}

// Hard links work but an exchange of two names fails with `exchangeError`, as on NFS, ntfs-3g
// and bindfs.
int WithoutExchange(int exchangeError, const std::function<int()>& body) {
    return testing_support::WithRefusedCalls(
        {{SYS_renameat2, exchangeError, 4, RENAME_EXCHANGE, true}}, body);
}

// Trims "file" by 10 bytes; 0 when it ends with `expected` (0: no failure), another number
// for each other way it can end.
int TrimFailingWith(platform::ErrorNumber expected) {
    const platform::ErrorNumber failure = testing_support::ErrorOf([] {
        std::string name = "file";
        std::int32_t skip = 10;
        std::int32_t crop = 0;
        Code::ProcessFile(name, skip, crop);
    });
    if (failure == expected) {
        return 0;
    }
    return failure == 0 ? 1 : 2;
}

struct Refusal {
    const char* name;
    bool links;         // whether hard links work
    int exchangeError;  // kExchangeWorks, or how an exchange of two names fails
    int renamesToPass;  // the rename after these many fails with EIO; -1 for none
    platform::ErrorNumber failure;
    bool dropsTheFile = false;  // the failing rename takes the file's name with it
};

class RefusedNamingTrim : public ::testing::TestWithParam<Refusal> {
protected:
    const std::string old_ = PatternBytes(5000);
    testing_support::TempFolder folder_;
};

// A trim goes through or, when a step fails, leaves the file as it was with no backup and
// nothing of the new content.
TEST_P(RefusedNamingTrim, TrimsOrLeavesTheFileAsItWas) {
    const auto& c = GetParam();
    WriteBytes("file", old_);
    const auto trim = [&] {
        if (c.renamesToPass >= 0) {
            platform::faults::FailAt(Step::Rename, EIO, c.renamesToPass, [&] {
                if (c.dropsTheFile) {
                    ::unlink("file");
                }
            });
        }
        return TrimFailingWith(c.failure);
    };
    const int result =
        c.links ? WithoutExchange(c.exchangeError, trim) : WithoutHardLinks(c.exchangeError, trim);
    if (result == kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    ASSERT_EQ(result, 0) << "1 no failure, 2 another failure, 99 died";
    if (c.failure == 0) {
        EXPECT_EQ(ReadBytes("file"), old_.substr(10));
        EXPECT_EQ(ReadBytes("file.bak"), old_);
        EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("file", testing_support::kProcessed));
        EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file", "file.bak", "pelbo.log"}));
    } else {
        EXPECT_EQ(ReadBytes("file"), old_);
        EXPECT_FALSE(Exists("file.bak"));
        EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file"}));
    }
}

// Without hard links, the renames of a trim where the exchange of names is missing too: the
// new content to the backup name, the exchange, back to the hidden name, the copy of the old
// file to the backup name, the new content over the file's name. With hard links but no
// exchange: the refused exchange, then the new content renamed over the file's name. A rename
// over the file that fails and takes the file's name with it (fusefat does so in a full
// folder) leaves the backup, which then gives the old content its name back.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedNamingTrim,
    ::testing::Values(
        Refusal{"names_exchanged", false, kExchangeWorks, -1, 0},
        Refusal{"exchange_fails", false, EIO, -1, 57},
        Refusal{"names_moved_one_by_one", false, EINVAL, -1, 0},
        Refusal{"copy_to_the_backup_name_fails", false, EINVAL, 3, 57},
        Refusal{"new_content_to_the_files_name_fails", false, EINVAL, 4, 57},
        Refusal{"linked_without_exchange", true, EINVAL, -1, 0},
        Refusal{"linked_rename_over_the_file_fails", true, EINVAL, 1, 57},
        Refusal{"new_content_over_the_file_fails_and_drops_it", false, EINVAL, 4, 57, true},
        Refusal{"linked_rename_over_the_file_fails_and_drops_it", true, EINVAL, 1, 57, true}),
    [](const auto& test) { return std::string(test.param.name); });

// Where names can be exchanged, the file's name holds the old content or the new, whole, at
// every instant: a kill before any rename of the trim finds it there.
TEST(WithoutHardLinksKilled, TheFileIsThereWholeAfterAKillAtAnyRename) {
    for (int renamesToPass = 0; renamesToPass < 4; ++renamesToPass) {
        testing_support::TempFolder folder;
        const std::string old = PatternBytes(5000);
        WriteBytes("file", old);
        const int result = WithoutHardLinks(kExchangeWorks, [&] {
            platform::faults::KillAt(Step::Rename, renamesToPass);
            return TrimFailingWith(0);
        });
        if (result == kNoFilter) {
            GTEST_SKIP() << "this machine refuses a seccomp filter";
        }
        const std::string now = Exists("file") ? ReadBytes("file") : "";
        EXPECT_TRUE(now == old || now == old.substr(10))
            << "killed after " << renamesToPass << " renames: " << now.size() << " bytes";
    }
}

// A file system without some step of carrying the old file's owner, group, bits, attributes
// or times over (FAT through FUSE has no chmod or chown at all, exFAT no owners, many no
// attributes) says so with ENOSYS, ENOTSUP or EPERM: the step is passed over and the trim goes
// through. Any other failure of such a step stops the trim and leaves the file as it was.
struct AttributeRefusal {
    const char* name;
    RefusedCall refusal;
    bool copiedBackup;  // neither hard links nor an exchange: the backup is a copy
    platform::ErrorNumber failure;
};

class RefusedAttributeStep : public ::testing::TestWithParam<AttributeRefusal> {
protected:
    const std::string old_ = PatternBytes(5000);
    testing_support::TempFolder folder_;
};

TEST_P(RefusedAttributeStep, IsPassedOverUnlessItIsARealFailure) {
    const auto& c = GetParam();
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give the file a group of its own and so call fchown";
    }
    WriteBytes("file", old_);
    ASSERT_EQ(::chown("file", 0, 65534), 0);
    ASSERT_EQ(::chmod("file", 0640), 0);
    if (::setxattr("file", "user.pelbo", "kept", 4, 0) != 0) {
        GTEST_SKIP() << "this file system holds no user attributes, so fsetxattr is never called";
    }
    const auto trim = [&] { return TrimFailingWith(c.failure); };
    const int result =
        c.copiedBackup
            ? WithoutHardLinks(EINVAL,
                               [&] { return testing_support::WithRefusedCalls({c.refusal}, trim); })
            : testing_support::WithRefusedCalls({c.refusal}, trim);
    if (result == kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    ASSERT_EQ(result, 0) << "1 no failure, 2 another failure, 99 died";
    if (c.failure == 0) {
        EXPECT_EQ(ReadBytes("file"), old_.substr(10));
        EXPECT_EQ(ReadBytes("file.bak"), old_);
        EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file", "file.bak", "pelbo.log"}));
    } else {
        EXPECT_EQ(ReadBytes("file"), old_);
        EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file"}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedAttributeStep,
    ::testing::Values(
        AttributeRefusal{"fchmod_not_implemented", {SYS_fchmod, ENOSYS}, false, 0},
        AttributeRefusal{"fchmod_not_supported", {SYS_fchmod, ENOTSUP}, false, 0},
        AttributeRefusal{"fchmod_refused", {SYS_fchmod, EPERM}, false, 0},
        AttributeRefusal{"fchmod_fails", {SYS_fchmod, EIO}, false, 57},
        AttributeRefusal{"fchown_not_implemented", {SYS_fchown, ENOSYS}, false, 0},
        AttributeRefusal{"fchown_fails", {SYS_fchown, EIO}, false, 57},
        AttributeRefusal{"flistxattr_not_implemented", {SYS_flistxattr, ENOSYS}, false, 0},
        AttributeRefusal{"flistxattr_not_supported", {SYS_flistxattr, EOPNOTSUPP}, false, 0},
        AttributeRefusal{"flistxattr_fails", {SYS_flistxattr, EIO}, false, 57},
        AttributeRefusal{"fsetxattr_not_supported", {SYS_fsetxattr, ENOTSUP}, false, 0},
        AttributeRefusal{"fsetxattr_fails", {SYS_fsetxattr, EIO}, false, 57},
        AttributeRefusal{"copy_fchmod_not_implemented", {SYS_fchmod, ENOSYS}, true, 0},
        AttributeRefusal{"copy_times_not_implemented", {SYS_utimensat, ENOSYS}, true, 0},
        AttributeRefusal{"copy_times_refused", {SYS_utimensat, EPERM}, true, 0},
        AttributeRefusal{"copy_times_fail", {SYS_utimensat, EIO}, true, 57}),
    [](const auto& test) { return std::string(test.param.name); });

// Where the backup is a copy, it is the old file in all that the file system keeps: its bytes,
// group, permission bits, attributes and time of last change. The new file has the old bits,
// group and attributes too, and the time of the trim.
TEST(CopiedBackup, KeepsTheOldFilesGroupBitsAttributesAndTime) {
    testing_support::TempFolder folder;
    const std::string old = PatternBytes((1u << 20) + 4096, 4);  // more than one piece of copying
    WriteBytes("file", old);
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown("file", ::geteuid(), group), 0);
    ASSERT_EQ(::chmod("file", 0640), 0);
    const bool attributes = ::setxattr("file", "user.pelbo", "kept", 4, 0) == 0;
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 500}};
    ASSERT_EQ(::utimensat(AT_FDCWD, "file", times, 0), 0);
    const int result = WithoutHardLinks(EINVAL, [] { return TrimFailingWith(0); });
    if (result == kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    ASSERT_EQ(result, 0) << "1 no failure, 2 another failure, 99 died";
    EXPECT_TRUE(ReadBytes("file.bak") == old);
    EXPECT_TRUE(ReadBytes("file") == old.substr(10));
    const std::time_t trimmedFrom = std::time(nullptr) - 60;
    for (const char* name : {"file", "file.bak"}) {
        SCOPED_TRACE(name);
        struct stat info {};
        ASSERT_EQ(::stat(name, &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(info.st_gid, group);
        if (attributes) {
            char value[8] = {};
            EXPECT_EQ(::getxattr(name, "user.pelbo", value, sizeof value), 4);
            EXPECT_STREQ(value, "kept");
        }
        if (std::string(name) == "file.bak") {
            EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
            EXPECT_EQ(info.st_mtim.tv_nsec, 500);
        } else {
            EXPECT_GE(info.st_mtim.tv_sec, trimmedFrom);
        }
    }
}

// A failure after the new file is in place (the log line) puts the old content back under the
// file's name, where the backup is a copy as where it is the old file itself: a Retry then trims
// the original again, never the trimmed file.
TEST(CopiedBackup, AFailedLogLinePutsTheOldContentBack) {
    testing_support::TempFolder folder;
    const std::string old = PatternBytes(5000, 6);
    WriteBytes("file", old);
    const int result = WithoutHardLinks(EINVAL, [] {
        platform::faults::FailAt(Step::Write, ENOSPC);  // the first write is the log line's
        return TrimFailingWith(61);
    });
    if (result == kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    ASSERT_EQ(result, 0) << "1 no failure, 2 another failure, 99 died";
    EXPECT_TRUE(ReadBytes("file") == old) << "the file is not the original";
    EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file"}));
}

// Older kernels let only a privileged process link a file by its descriptor (they answer
// ENOENT): the new file then gets its name through the /proc path, not as a file created
// under its hidden name, which is refused here.
TEST(LinkByDescriptorRefused, TheNewFileIsNamedThroughProc) {
    const testing_support::TempFolder folder;
    const std::string old = PatternBytes(5000, 7);
    WriteBytes("file", old);
    WriteBytes("pelbo.log", "");  // opened, not created
    const int result = testing_support::WithRefusedCalls(
        {{SYS_linkat, ENOENT, 4, AT_EMPTY_PATH, true}, {SYS_openat, EACCES, 2, O_EXCL, true}},
        [] { return TrimFailingWith(0); });
    if (result == kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    ASSERT_EQ(result, 0) << "1 no failure, 2 another failure, 99 died";
    EXPECT_EQ(ReadBytes("file"), old.substr(10));
    EXPECT_EQ(ReadBytes("file.bak"), old);
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("file", testing_support::kProcessed));
    EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file", "file.bak", "pelbo.log"}));
}

}  // namespace
