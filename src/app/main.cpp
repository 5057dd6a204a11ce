#include <cstdio>
#include <exception>

#include "app/command_line.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "platform/module.h"
#include "platform/program.h"

// The installed program is built on its own with this set (see CMakeLists.txt); the one in
// the build tree, or unpacked from it into a folder of the user's, leaves it unset.
#ifndef PELBO_INSTALLED
#define PELBO_INSTALLED 0
#endif

int main(int argc, char** argv) {
    platform::SetInstalledProgram(PELBO_INSTALLED != 0);
    // Trimming from the command line starts no windowing platform: it needs no display.
    if (Code::IsCommandLineRun(argc, argv)) {
        return Code::RunCommandLine(argc, argv);
    }
    if (const auto status = Code::AnswerCommandLine(argc, argv)) {
        return *status;
    }
    // Only the window needs Qt, so only now are its libraries loaded, with the window's module.
    platform::ModuleEntry window = nullptr;
    try {
        window = platform::LoadModule({PELBO_WINDOW_MODULES}, "pelbo_window_main");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pelbo: %s\n", error.what());
        return 1;
    }
    return window(argc, argv, PELBO_INSTALLED != 0);
}
