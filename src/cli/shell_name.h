#pragma once

#include <string>

namespace Code {

// A file name written so that a shell reads it back as the same bytes: as it is when it holds
// only characters no shell treats specially, in single quotes when it holds other printable
// UTF-8, else in $'...' with every other byte as \xNN. It never holds a raw control character,
// so a name cannot forge a line of the output or move the terminal's cursor.
std::string ShellName(const std::string& name);

}  // namespace Code
