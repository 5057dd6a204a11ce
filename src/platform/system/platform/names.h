#pragma once

#include <string>

namespace platform {

// How a file or folder name is shown. A name is bytes, and Linux allows any of them but "/"
// and NUL: valid UTF-8 shows as it is, and every byte that is not part of a valid UTF-8
// character, and every control character (a line break, a tab), shows as \xNN. Two names
// that differ in such bytes so look different, where a replacement mark would show both the
// same. The rendering is only ever shown: what the program acts on is the name's bytes.
std::string DisplayName(const std::string& name);

}  // namespace platform
