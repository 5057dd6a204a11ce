#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "platform/files.h"
#include "platform/folder.h"
#include "support/open_files.h"
#include "support/temp_folder.h"

// A read that a signal interrupts before it got any byte fails with EINTR (when the handler
// was installed without SA_RESTART), and it must then be made again. No local file is slow
// enough to be interrupted on demand, so this test program's own pread() and read() stand in
// for the C library's: while interruptions are planned, each call fails with EINTR unread.

namespace {

std::atomic<int> interruptions{0};

bool Interrupted() {
    int left = interruptions;
    while (left > 0) {
        if (interruptions.compare_exchange_weak(left, left - 1)) {
            errno = EINTR;
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) {
    return Interrupted() ? -1 : ::syscall(SYS_pread64, fd, buffer, count, offset);
}

extern "C" ssize_t read(int fd, void* buffer, std::size_t count) {
    return Interrupted() ? -1 : ::syscall(SYS_read, fd, buffer, count);
}

namespace {

class InterruptedReads : public ::testing::Test {
protected:
    ~InterruptedReads() override { interruptions = 0; }
    testing_support::TempFolder folder_;
};

TEST_F(InterruptedReads, AreMadeAgainUntilTheyRead) {
    testing_support::WriteBytes("in", "first\r\nsecond\r\n");
    auto bytes = testing_support::OpenToRead("in");
    std::string buffer(6, '\0');
    interruptions = 2;
    EXPECT_EQ(bytes.ReadAt(buffer.data(), 6, 7), 6u);
    EXPECT_EQ(buffer, "second");
    EXPECT_EQ(interruptions, 0);  // both calls did reach this program's pread()

    auto lines = platform::Folder::Current().OpenText("in");
    interruptions = 2;
    EXPECT_EQ(lines.ReadLine(), "first");
    EXPECT_EQ(lines.ReadLine(), "second");
    EXPECT_EQ(interruptions, 0);
}

}  // namespace
