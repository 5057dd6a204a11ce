// The benchmark's rows that are no command of the program's, each a process of its own, timed
// from start to exit like every other row.
//
// usage: pelbo_bench_runner loop SKIP CROP FILE   trims FILE as the program does, with large
//                                                 ranges copied through a 1 MiB buffer
//        pelbo_bench_runner memcpy COUNT          copies COUNT bytes in memory
// Ends with 0 when the work was done, 1 when it failed, 2 for wrong arguments.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/files.h"
#include "trim/trim.h"

namespace {

constexpr std::int64_t kMaxBuffer = 256 * 1024 * 1024;

// Two buffers larger than any processor cache, copied from one to the other until `count`
// bytes have moved.
void CopyInMemory(std::int64_t count) {
    const auto size = static_cast<std::size_t>(std::min(count, kMaxBuffer));
    std::vector<char> from(size, 1);
    std::vector<char> to(size, 2);
    char last = 0;
    for (std::int64_t left = count; left > 0; left -= static_cast<std::int64_t>(size)) {
        const auto piece =
            static_cast<std::size_t>(std::min(left, static_cast<std::int64_t>(size)));
        std::memcpy(to.data(), from.data(), piece);
        last = static_cast<char>(last + to[piece - 1]);
    }
    volatile char kept = last;  // the copies' result is used, so none is left out
    (void)kept;
}

int Run(const std::vector<std::string>& args) {
    if (args.size() == 4 && args[0] == "loop") {
        platform::SetLargeCopy(platform::LargeCopy::ReadWriteLoop);
        std::string name = args[3];
        auto skip = static_cast<std::int32_t>(std::stol(args[1]));
        auto crop = static_cast<std::int32_t>(std::stol(args[2]));
        Code::ProcessFile(name, skip, crop);
        return 0;
    }
    if (args.size() == 2 && args[0] == "memcpy") {
        CopyInMemory(std::stoll(args[1]));
        return 0;
    }
    std::fprintf(stderr, "usage: pelbo_bench_runner loop SKIP CROP FILE | memcpy COUNT\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pelbo_bench_runner: %s\n", error.what());
        return 1;
    }
}
