/*
 * Decides whether a command line asks for trimming and reads it into a CliRequest.
 * IsCommandLineRun only looks for one of the four options, while ReadCliRequest checks everything.
 * The latter lends platform::ReadArguments a callback that fills the options in place and returns
 * a problem text, or nothing when the option is good. Both recognise options through IsOption.
 */
#include "cli/cli_options.h"

#include <limits>
#include <optional>
#include <string_view>

#include "cli/byte_count.h"
#include "platform/command_line.h"

namespace Code {

namespace {

constexpr std::string_view kSkip = "--skip";
constexpr std::string_view kCrop = "--crop";
constexpr std::string_view kDryRun = "--dry-run";
constexpr std::string_view kQuiet = "--quiet";

// The option `given` is, with its value after "=" when written so.
bool IsOption(std::string_view given, std::string_view option, std::optional<std::string>& value) {
    if (given == option) {
        return true;
    }
    // The length test comes first so that the index is in range. "--skipper" fails on the "p"
    // where "=" should be, and "--skip=" matches with an empty value, which still counts as given.
    if (given.size() > option.size() && given.starts_with(option) && given[option.size()] == '=') {
        value = std::string(given.substr(option.size() + 1));
        return true;
    }
    return false;
}

CliRequest Wrong(std::string problem) {
    return {CliRequest::Kind::Wrong, {}, std::move(problem)};
}

}  // namespace

bool IsCommandLineRun(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view given = argv[i];
        // What follows "--" is a file name, even if it is spelled like an option.
        if (given == "--") {
            break;
        }
        std::optional<std::string> value;
        for (const auto option : {kSkip, kCrop, kDryRun, kQuiet}) {
            if (IsOption(given, option, value)) {
                return true;
            }
        }
    }
    return false;
}

CliRequest ReadCliRequest(int argc, const char* const* argv) {
    CliRequest request;
    CliOptions& options = request.options;
    bool skipGiven = false;
    bool cropGiven = false;
    const auto option = [&](std::string_view given, int& i) -> std::optional<std::string> {
        std::optional<std::string> value;
        if (IsOption(given, kDryRun, value) || IsOption(given, kQuiet, value)) {
            // Without "=", find gives npos and substr keeps the whole argument.
            const std::string_view name = given.substr(0, given.find('='));
            if (value) {
                return "option '" + std::string(name) + "' takes no value";
            }
            (name == kDryRun ? options.dryRun : options.quiet) = true;
            return std::nullopt;
        }
        const bool skip = IsOption(given, kSkip, value);
        if (!skip && !IsOption(given, kCrop, value)) {
            return "unknown option '" + std::string(given) + "'";
        }
        const std::string_view name = skip ? kSkip : kCrop;
        if (!value) {
            // The index belongs to the caller, so advancing it consumes the value: for "--skip 1K"
            // it moves on to "1K". When the option is the last argument it reaches argc and there
            // is nothing to read.
            if (++i == argc) {
                return "option '" + std::string(name) + "' needs a value";
            }
            value = argv[i];
        }
        constexpr auto kMost = std::numeric_limits<std::int32_t>::max();
        constexpr auto kLeast = std::numeric_limits<std::int32_t>::min();
        // A crop may be negative but a skip may not: "--crop -5" passes and "--skip -5" is
        // refused.
        const auto bytes = ByteCount(*value, skip ? 0 : kLeast, kMost);
        if (!bytes) {
            return "option '" + std::string(name) + "' needs a whole number of bytes from " +
                   std::to_string(skip ? 0 : kLeast) + " to " + std::to_string(kMost) +
                   ", with K, M or G after it for KiB, MiB or GiB, not '" + *value + "'";
        }
        (skip ? options.skipCount : options.cropLength) = *bytes;
        (skip ? skipGiven : cropGiven) = true;
        return std::nullopt;
    };
    auto line = platform::ReadArguments(argc, argv, option);
    switch (line.request) {
        case platform::CommandLine::Request::Wrong:
            return Wrong(std::move(line.problem));
        case platform::CommandLine::Request::Version:
            return {CliRequest::Kind::Version, {}, {}};
        case platform::CommandLine::Request::Help:
            return {CliRequest::Kind::Help, {}, {}};
        case platform::CommandLine::Request::Run:
            break;
    }
    // Tests whether the options were given, not their values, so "--skip 0" is accepted. These
    // checks follow the switch, so Help and Version need neither a count nor a file.
    if (!skipGiven && !cropGiven) {
        return Wrong("nothing to do: give --skip, --crop or both");
    }
    if (line.paths.empty()) {
        return Wrong("no file to trim");
    }
    options.files = std::move(line.paths);
    return request;
}

}  // namespace Code
