#include "app/command_line.h"
#include "app/lifecycle.h"
#include "cli/cli_options.h"
#include "cli/cli_run.h"
#include "platform/application.h"

int main(int argc, char** argv) {
    // Trimming from the command line starts no windowing platform: it needs no display.
    if (Code::IsCommandLineRun(argc, argv)) {
        return Code::RunCommandLine(argc, argv);
    }
    if (const auto status = Code::AnswerCommandLine(argc, argv)) {
        return *status;
    }
    return platform::RunApplication(argc, argv, Code::Main, Code::DestroyWindows);
}
