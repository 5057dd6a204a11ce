#pragma once

#include <string>
#include <vector>

class frmMain;

namespace Code {

// Shows what the desktop handed the program, from its command line or a drop: a folder, or
// the folder of the first file with the given files of that folder selected. Names are bytes;
// relative ones are read against `base`. A folder that cannot be entered is offered for
// retry; given up, the folder shown stays.
void OpenPlaces(frmMain& form, const std::vector<std::string>& paths, const std::string& base);

}  // namespace Code
