#pragma once

#include <exception>
#include <string>

namespace Code {

// Where a file given on the command line lies: the folder part as given ("." for none) and
// the name within it.
struct GivenFile {
    std::string path;    // as given
    std::string folder;  // what the run opens
    std::string name;    // what ProcessFile gets
};
GivenFile SplitGiven(const std::string& path);

// What failed for `file`, in words: the step and the system's reason, as in "cannot make the
// backup notes.txt.bak: Permission denied". Names are shown as a shell reads them. With no
// failure at hand, only that the file could not be trimmed.
std::string FailureText(const GivenFile& file, const std::exception_ptr& failure);

}  // namespace Code
