#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>

#include "platform/errors.h"
#include "platform/files.h"
#include "support/errors.h"
#include "support/open_files.h"
#include "support/temp_folder.h"

// The read/write loop takes its 1 MiB buffer from the system when a copy first needs it.
// Without the memory for it the copy ends with 7 "Out of memory" and writes nothing. No system
// runs out of memory on demand, so this test program's own aligned_alloc() stands in for the C
// library's: while it is told to, it refuses every block of 1 MiB or more.

namespace {

std::atomic<bool> refuseLargeBlocks{false};

}  // namespace

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size) {
    if (refuseLargeBlocks && size >= (std::size_t{1} << 20)) {
        errno = ENOMEM;
        return nullptr;
    }
    return ::memalign(alignment, size);
}

namespace {

TEST(CopyWithoutMemory, EndsWithOutOfMemoryAndWritesNothing) {
    testing_support::TempFolder folder;
    testing_support::WriteBytes("source", testing_support::PatternBytes((1u << 20) + 20));
    platform::SetLargeCopy(platform::LargeCopy::ReadWriteLoop);
    refuseLargeBlocks = true;
    const platform::ErrorNumber failure = testing_support::ErrorOf([] {
        auto source = testing_support::OpenToRead("source");
        auto target = testing_support::CreateToWrite("target");
        platform::CopyBytes(source, 10, (1 << 20) + 5, target, {});  // over one buffer
        target.Close();
    });
    refuseLargeBlocks = false;
    platform::SetLargeCopy(platform::LargeCopy::Splice);
    EXPECT_EQ(failure, platform::err::OutOfMemory);
    EXPECT_EQ(testing_support::ReadBytes("target"), "");
}

}  // namespace
