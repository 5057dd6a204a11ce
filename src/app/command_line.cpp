#include "app/command_line.h"

#include <string>

#include "platform/command_line.h"
#include "platform/identity.h"

namespace Code {

namespace {

constexpr const char* kHelp =
    "Usage: pelbo [OPTION]...\n"
    "Shorten files in place. Pelbo opens a window in which you pick a folder, select files\n"
    "and choose to skip bytes at their front, crop them to a length, or both. Each file is\n"
    "kept beside itself as NAME.bak, and every file is noted in pelbo.log in its folder.\n"
    "\n"
    "  -h, --help       show this help and end\n"
    "  -v, --version    show the version and end\n"
    "\n"
    "The options every Qt program takes work as well, among them -style NAME,\n"
    "-platform NAME and -display DISPLAY.\n"
    "\n"
    "The window, the options and the folder are remembered in pelbo.ini.\n"
    "See pelbo(1) for where it is kept.\n";

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv) {
    const auto line = platform::ReadCommandLine(argc, argv);
    switch (line.request) {
        case platform::CommandLine::Request::Run:
            return std::nullopt;
        case platform::CommandLine::Request::Help:
            platform::WriteStandardOutput(kHelp);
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
