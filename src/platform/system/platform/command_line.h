#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What the arguments the program was started with ask for.
struct CommandLine {
    enum class Request { Run, Help, Version, Wrong };
    Request request = Request::Run;
    // For Wrong: what is wrong, naming the argument as given.
    std::string problem;
    // For Run: the folders or files named, as given (bytes, perhaps relative); everything
    // after "--" is one of them, whatever it looks like.
    std::vector<std::string> paths;
};

// Reads an option at argv[i], moving i on past any value it takes: what is wrong with it,
// naming it as given, or nothing.
using OptionReader = std::function<std::optional<std::string>(std::string_view given, int& i)>;

// Reads the arguments as each of the program's command lines does: -h or --help asks for the
// help and -v or --version for the version, which comes first when both are asked for; "-",
// anything that does not start with "-" and everything after "--" is a path; `option` reads
// every other argument, and the first it finds wrong makes the command line Wrong.
CommandLine ReadArguments(int argc, const char* const* argv, const OptionReader& option);

// Reads the arguments before the windowing platform starts, so answering them needs no display.
// The platform's own options (-style, -platform, -display, ...) are let through for it.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// The arguments the program was started with, and its current folder then, against which
// relative ones are read; kept when the windowing platform starts, before it takes its own
// options out of them.
void KeepStartArguments(int argc, const char* const* argv);
const std::vector<std::string>& StartArguments();
const std::string& StartFolder();

// One of the windowing platform's own options, as it is spelt after the platform has made a
// leading "--" into "-".
struct PlatformOption {
    std::string_view name;
    enum class Form { Alone, WithValue, WithEquals } form;
    // Taken only when the program runs on X; elsewhere the platform leaves it unread.
    bool xOnly;
};
const std::vector<PlatformOption>& PlatformOptions();

void WriteStandardOutput(std::string_view text);
void WriteStandardError(std::string_view text);
// Whether standard error is a terminal, where a line may be redrawn in place.
bool StandardErrorIsTerminal();

}  // namespace platform
