/*
 * Sorts the program's arguments into a request to run, show help, show the version or report a
 * wrong option, and keeps the arguments and folder of the start for later. ReadArguments walks the
 * list and hands each option it does not know to a callback, which may move the index on to take a
 * value. ReadCommandLine supplies a callback that accepts the options in the platform's table and
 * refuses others. StartArguments and StartFolder are empty until KeepStartArguments has run.
 */
#include "platform/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/current_folder.h"
#include "platform/errors.h"

namespace platform {

namespace {

using Form = PlatformOption::Form;

// Is `argument` one of the platform's own options of this form?
bool IsPlatformOption(std::string_view argument, Form form) {
    // The name of a WithEquals entry ends in its equals sign, so a prefix test is enough:
    // "-style=fusion" matches "-style=", but "-stylesheet=a" does not.
    const auto& options = PlatformOptions();
    return std::any_of(options.begin(), options.end(), [&](const PlatformOption& option) {
        return option.form == form && (form == Form::WithEquals ? argument.starts_with(option.name)
                                                                : argument == option.name);
    });
}

// write() may take only part of the text: if 4 of 10 bytes go out, the next round sends the other
// 6. A call interrupted by a signal is made again.
void WriteAll(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const auto written = ::write(descriptor, text.data(), text.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;  // Nobody is left to tell.
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

// What Qt 6 reads itself: its application classes, and on X its X platform. Anything else that
// looks like an option is refused rather than left for Qt to ignore.
const std::vector<PlatformOption>& PlatformOptions() {
    // An option that takes its value both ways needs two entries, as -style does.
    static const std::vector<PlatformOption> options = {
        {"-platform", Form::WithValue, false},
        {"-platformpluginpath", Form::WithValue, false},
        {"-platformtheme", Form::WithValue, false},
        {"-plugin", Form::WithValue, false},
        {"-qwindowgeometry", Form::WithValue, false},
        {"-qwindowtitle", Form::WithValue, false},
        {"-qwindowicon", Form::WithValue, false},
        {"-session", Form::WithValue, false},
        {"-style", Form::WithValue, false},
        {"-style=", Form::WithEquals, false},
        {"-stylesheet", Form::WithValue, false},
        {"-stylesheet=", Form::WithEquals, false},
        {"-qmljsdebugger", Form::WithValue, false},
        {"-qmljsdebugger=", Form::WithEquals, false},
        {"-reverse", Form::Alone, false},
        {"-testability", Form::Alone, false},
        {"-widgetcount", Form::Alone, false},
        {"-qdevel", Form::Alone, false},
        {"-qdebug", Form::Alone, false},
        {"-display", Form::WithValue, true},
        {"-name", Form::WithValue, true},
        {"-visual", Form::WithValue, true},
        {"-geometry", Form::WithValue, true},
        {"-title", Form::WithValue, true},
        {"-icon", Form::WithValue, true},
        {"-nograb", Form::Alone, true},
        {"-dograb", Form::Alone, true},
    };
    return options;
}

// A wrong option ends the walk at once and wins over a help or version seen before it. Paths are
// handed on only with Run: "a.txt -h -v" gives Version and no paths.
CommandLine ReadArguments(int argc, const char* const* argv, const OptionReader& option) {
    bool help = false;
    bool version = false;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string_view given = argv[i];
        // Everything after "--" is a path, even with a leading dash.
        if (given == "--") {
            paths.insert(paths.end(), argv + i + 1, argv + argc);
            break;
        }
        // A lone "-" and an empty argument count as paths; the size is tested first so that
        // given[0] exists.
        if (given.size() < 2 || given[0] != '-') {
            paths.emplace_back(given);
            continue;
        }
        if (given == "-h" || given == "--help") {
            help = true;
            continue;
        }
        if (given == "-v" || given == "--version") {
            version = true;
            continue;
        }
        if (auto problem = option(given, i)) {
            return {CommandLine::Request::Wrong, std::move(*problem), {}};
        }
    }
    // As in Qt's own command-line parser, the version comes before the help.
    if (version) {
        return {CommandLine::Request::Version, {}, {}};
    }
    if (help) {
        return {CommandLine::Request::Help, {}, {}};
    }
    return {CommandLine::Request::Run, {}, std::move(paths)};
}

CommandLine ReadCommandLine(int argc, const char* const* argv) {
    const auto option = [argc](std::string_view given, int& i) -> std::optional<std::string> {
        // The platform reads "--style" as "-style", and so on.
        const auto name = given.starts_with("--") ? given.substr(1) : given;
        if (IsPlatformOption(name, Form::Alone) || IsPlatformOption(name, Form::WithEquals)) {
            return std::nullopt;
        }
        // Moving i on makes the loop in ReadArguments step over the value. With "-title x" as the
        // only arguments, argc is 3 and i goes from 1 to 2; without the x, argc is 2 and i reaches
        // it, so the value is missing.
        if (IsPlatformOption(name, Form::WithValue)) {
            // The value is the next argument, whatever it looks like, as the platform reads it.
            if (++i == argc) {
                return "option '" + std::string(given) + "' needs a value";
            }
            return std::nullopt;
        }
        return "unknown option '" + std::string(given) + "'";
    };
    return ReadArguments(argc, argv, option);
}

namespace {

struct Start {
    std::vector<std::string> arguments;
    std::string folder;
};

Start& TheStart() {
    static Start start;
    return start;
}

}  // namespace

// Copies the strings, program name included, so they stay whole when QApplication later takes its
// own options out of argv. The folder is read here because a later change of the current folder
// would alter what relative arguments mean.
void KeepStartArguments(int argc, const char* const* argv) {
    TheStart().arguments.assign(argv, argv + argc);
    try {
        TheStart().folder = CurrentFolder();
    } catch (const Error&) {
        TheStart().folder.clear();  // a current folder that is gone leaves them relative
    }
}

const std::vector<std::string>& StartArguments() {
    return TheStart().arguments;
}

const std::string& StartFolder() {
    return TheStart().folder;
}

// Goes straight to the descriptor, so text still waiting in a stdio or iostream buffer may come
// out after it.
void WriteStandardOutput(std::string_view text) {
    WriteAll(STDOUT_FILENO, text);
}

void WriteStandardError(std::string_view text) {
    WriteAll(STDERR_FILENO, text);
}

bool StandardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace platform
