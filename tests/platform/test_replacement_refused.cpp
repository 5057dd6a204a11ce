#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <cerrno>
#include <set>
#include <string>

#include "platform/replacement.h"
#include "support/errors.h"
#include "support/refused_calls.h"
#include "support/temp_folder.h"

// The settings file's replacement on kernels and file systems that refuse one of its ways.
// Each body runs in a child whose calls fail as stated, and returns 0 when all went as it should.

namespace {

using testing_support::ErrorOf;
using testing_support::ReadBytes;
using testing_support::RefusedCall;
using testing_support::TempFolder;
using testing_support::WriteBytes;

std::set<std::string> Names() {
    return testing_support::FolderEntries(".");
}

void Replace(const std::string& name, const std::string& line) {
    auto replacement = platform::TextReplacement::Begin(name);
    replacement.WriteLine(line);
    replacement.Commit();
}

// Unnamed files refused, as on file systems without them: the temporary gets a hidden name.
const RefusedCall kNoUnnamedFiles{SYS_openat, EOPNOTSUPP, 2,
                                  static_cast<std::uint32_t>(O_TMPFILE & ~O_DIRECTORY), true};

using testing_support::kNoFilter;
using testing_support::WithRefusedCalls;

// Debian 12's own kernel lets only a process with CAP_DAC_READ_SEARCH link a file by its
// descriptor (it answers ENOENT); every other user saves through the /proc path instead.
TEST(ReplacementRefused, AnUnprivilegedLinkByDescriptorStillSaves) {
    const TempFolder folder;
    WriteBytes("t.ini", "old\r\n");
    const int result = WithRefusedCalls({{SYS_linkat, ENOENT, 4, AT_EMPTY_PATH, true}}, [] {
        Replace("t.ini", "new");
        return ReadBytes("t.ini") == "new\r\n" && Names() == std::set<std::string>{"t.ini"} ? 0 : 1;
    });
    if (result == kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    EXPECT_EQ(result, 0);
}

// The new content is on the disk before it takes the name: a failed sync leaves the old file.
TEST(ReplacementRefused, AFailedSyncKeepsTheOldFileUnderItsName) {
    const TempFolder folder;
    WriteBytes("t.ini", "old\r\n");
    const int result = WithRefusedCalls({{SYS_fdatasync, EIO}}, [] {
        const int number = ErrorOf([] { Replace("t.ini", "new"); });
        if (number == 0) {
            return 1;
        }
        return ReadBytes("t.ini") == "old\r\n" && Names() == std::set<std::string>{"t.ini"} ? 0 : 2;
    });
    if (result == kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    EXPECT_EQ(result, 0) << "1: saved without the sync; 2: the old file was not kept";
}

// Without unnamed files and without the kernel's random numbers, the hidden name is the same
// for each first attempt of one process: a file already there under it (a leftover of a killed
// run under the same process id, or anybody's file) is neither written into nor waited for.
TEST(ReplacementRefused, AHiddenNameAlreadyTakenIsLeftAloneAndAnotherIsUsed) {
    const TempFolder folder;
    WriteBytes("t.ini", "old\r\n");
    const int result = WithRefusedCalls({kNoUnnamedFiles, {SYS_getrandom, ENOSYS}}, [] {
        // The first hidden name of this process, seen on a file given up before its commit.
        std::string noise;
        {
            auto probe = platform::TextReplacement::Begin("p.ini");
            for (const std::string& name : Names()) {
                if (name.rfind(".p.ini.", 0) == 0) {
                    noise = name.substr(7);
                }
            }
        }
        if (noise.size() != 8 || Names() != std::set<std::string>{"t.ini"}) {
            return 1;
        }
        const std::string theirs = ".t.ini." + noise;
        WriteBytes(theirs, "theirs, and longer than the new content\r\n");
        Replace("t.ini", "new");
        if (ReadBytes("t.ini") != "new\r\n") {
            return 2;
        }
        return ReadBytes(theirs) == "theirs, and longer than the new content\r\n" &&
                       Names() == std::set<std::string>{"t.ini", theirs}
                   ? 0
                   : 3;
    });
    if (result == kNoFilter) {
        GTEST_SKIP() << "this machine refuses a seccomp filter";
    }
    EXPECT_EQ(result, 0) << "1: no hidden name seen; 2: not saved; 3: the other file was touched";
}

}  // namespace
