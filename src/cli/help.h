#pragma once

namespace Code {

// What `pelbo --help` says, the window and the command line alike.
const char* HelpText();

}  // namespace Code
