#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

#include "platform/files.h"
#include "platform/folder.h"
#include "support/open_files.h"
#include "support/temp_folder.h"

// A write to a regular file may write fewer bytes than asked (a signal, a file size limit, some
// network and FUSE file systems); the rest must follow at the right place. No local file
// system does it on demand, so this test program's own write() and pwrite() stand in for the
// C library's: while a limit is set, each call writes at most that many bytes.

namespace {

std::atomic<std::size_t> writeLimit{0};

std::size_t Limited(std::size_t count) {
    const std::size_t limit = writeLimit;
    return limit != 0 && count > limit ? limit : count;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, std::size_t count) {
    return ::syscall(SYS_write, fd, buffer, Limited(count));
}

extern "C" ssize_t pwrite(int fd, const void* buffer, std::size_t count, off_t offset) {
    return ::syscall(SYS_pwrite64, fd, buffer, Limited(count), offset);
}

namespace {

using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

class ShortWrites : public ::testing::Test {
protected:
    ~ShortWrites() override {
        writeLimit = 0;
        platform::SetLargeCopy(platform::LargeCopy::Splice);
    }
    testing_support::TempFolder folder_;
};

// Through the buffer, 4099 bytes a call, the copy from an odd offset comes out whole.
TEST_F(ShortWrites, ACopyThroughTheBufferGoesOnWhereEachWriteStopped) {
    const std::string bytes = PatternBytes((1u << 20) + 20);
    WriteBytes("source", bytes);
    platform::SetLargeCopy(platform::LargeCopy::ReadWriteLoop);
    writeLimit = 4099;
    {
        auto source = testing_support::OpenToRead("source");
        auto target = testing_support::CreateToWrite("target");
        platform::CopyBytes(source, 7, (1 << 20) + 5, target, {});  // over one buffer
        target.Close();
    }
    writeLimit = 0;
    const std::string copied = ReadBytes("target");
    ASSERT_EQ(copied.size(), (1u << 20) + 5);
    EXPECT_TRUE(copied == bytes.substr(7, (1u << 20) + 5));
}

// Three bytes a call, the last call of the second line one byte: each line still comes out
// whole and in order.
TEST_F(ShortWrites, TextLinesGoOnWhereEachWriteStopped) {
    writeLimit = 3;
    {
        auto text = platform::Folder::Current().AppendLog("lines");
        text.WriteLine("first line");
        text.WriteLine("second!!");
        text.Close();
    }
    writeLimit = 0;
    EXPECT_EQ(ReadBytes("lines"), "first line\r\nsecond!!\r\n");
}

}  // namespace
