/*
 * Turns the parsed request into console output and an exit status, or into nothing when the window
 * is to open.
 */
#include "app/command_line.h"

#include <string>

#include "cli/help.h"
#include "platform/command_line.h"
#include "platform/identity.h"

namespace Code {

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
    const auto line = platform::ReadCommandLine(argc, argv);
    switch (line.request) {
        case platform::CommandLine::Request::Run:
            // Nothing differs from status 0: main tests whether a value is present, so the 0 of
            // Help and Version still ends the program.
            return std::nullopt;
        case platform::CommandLine::Request::Help:
            platform::WriteStandardOutput(HelpText());
            return 0;
        case platform::CommandLine::Request::Version:
            platform::WriteStandardOutput(std::string("pelbo ") + platform::ProgramVersion + "\n");
            return 0;
        case platform::CommandLine::Request::Wrong:
            platform::WriteStandardError("pelbo: " + line.problem +
                                         "\nTry 'pelbo --help' for more information.\n");
            return 1;
    }
    return 1;
}

}  // namespace Code
