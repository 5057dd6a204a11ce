#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Code {

// What a command line that trims files asks for.
struct CliOptions {
    std::int32_t skipCount = 0;
    std::int32_t cropLength = 0;
    bool dryRun = false;
    bool quiet = false;
    std::vector<std::string> files;  // as given: bytes, with their folder part
};

struct CliRequest {
    enum class Kind { Trim, Help, Version, Wrong };
    Kind kind = Kind::Trim;
    CliOptions options;
    std::string problem;  // for Wrong: what is wrong, naming the option and the value
};

// Whether the arguments ask to trim files from the command line rather than open the window:
// one of them is --skip, --crop, --dry-run or --quiet (or one of these with "=VALUE").
bool IsCommandLineRun(int argc, const char* const* argv);

// Reads `pelbo [--skip N] [--crop M] [--dry-run] [--quiet] [--] FILE...`; N and M take the
// same numbers as the window's fields, also with K, M or G after them.
CliRequest ReadCliRequest(int argc, const char* const* argv);

}  // namespace Code
