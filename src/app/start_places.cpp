/*
 * Rebuilds an argv from the stored start arguments, parses it again and hands the paths, with the
 * start folder, to OpenPlaces.
 */
#include "app/start_places.h"

#include "platform/command_line.h"
#include "ui/open_places.h"

namespace Code {

void ShowStartPlaces(frmMain& form) {
    std::vector<const char*> argv;
    for (const auto& argument : platform::StartArguments()) {
        argv.push_back(argument.c_str());
    }
    const auto line = platform::ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    OpenPlaces(form, line.paths, platform::StartFolder());
}

}  // namespace Code
