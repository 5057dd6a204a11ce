#pragma once

#include <optional>

namespace Code {

// Answers --help, --version and wrong arguments on the console, before any window exists.
// Returns the exit status when the program is to end there, nothing when it is to start.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv);

}  // namespace Code
