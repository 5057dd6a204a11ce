#pragma once

namespace Code {

// Trims the files the command line names, as Start does in the window, and says on the
// console how each went; returns the exit status. Never touches a display.
int RunCommandLine(int argc, const char* const* argv);

}  // namespace Code
