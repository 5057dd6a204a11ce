#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/syscall.h>

#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/faults.h"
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
    std::string name = "file";
    std::int32_t skip = 10;
    std::int32_t crop = 0;
    try {
        Code::ProcessFile(name, skip, crop);
    } catch (const platform::Error& error) {
        return error.Number() == expected ? 0 : 2;
    }
    return expected == 0 ? 0 : 1;
}

struct Refusal {
    const char* name;
    bool links;         // whether hard links work
    int exchangeError;  // kExchangeWorks, or how an exchange of two names fails
    int renamesToPass;  // the rename after these many fails with EIO; -1 for none
    platform::ErrorNumber failure;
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
            platform::faults::FailAt(Step::Rename, EIO, c.renamesToPass);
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
        EXPECT_EQ(ReadBytes("pelbo.log"), "");
        EXPECT_EQ(FolderEntries("."), (std::set<std::string>{"file", "pelbo.log"}));
    }
}

// Without hard links, the renames of a trim where only the exchange of names is missing: the
// new content to the backup name, the exchange, back to the hidden name, the file to its backup
// name, the new content to the file's name. With hard links but no exchange: the refused
// exchange, then the new content renamed over the file's name.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedNamingTrim,
    ::testing::Values(Refusal{"names_exchanged", false, kExchangeWorks, -1, 0},
                      Refusal{"exchange_fails", false, EIO, -1, 57},
                      Refusal{"names_moved_one_by_one", false, EINVAL, -1, 0},
                      Refusal{"file_to_its_backup_name_fails", false, EINVAL, 3, 57},
                      Refusal{"new_content_to_the_files_name_fails", false, EINVAL, 4, 57},
                      Refusal{"linked_without_exchange", true, EINVAL, -1, 0},
                      Refusal{"linked_rename_over_the_file_fails", true, EINVAL, 1, 57}),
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

}  // namespace
