#pragma once

#include <string>

class frmMain;

namespace Code {

inline constexpr const char* SettingsFileName = "pelbo.ini";

// Writes the main window's geometry, both options, the About window's position and the
// current folder to the settings file in the program folder. Leaves the program folder
// current.
void SaveSettings(frmMain& form);

// Reads the settings file back and applies it; a file of the wrong shape is deleted and the
// window keeps its design state.
void LoadSettings(frmMain& form);

// Enters `folderPath`, or the program folder when that cannot be done.
void ChangeToFolder(const std::string& folderPath);

}  // namespace Code
