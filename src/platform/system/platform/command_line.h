#pragma once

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
    // For Run: the folder or files the window is to show, as given (bytes, perhaps relative);
    // everything after "--" is one of them, whatever it looks like.
    std::vector<std::string> paths;
};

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
