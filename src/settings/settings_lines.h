#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>

class frmMain;

namespace Code {

// What the settings file is written from: the main window, and the folder to remember.
struct SettingsSource {
    frmMain& form;
    std::string folder;
};

// One line of the settings file: where its value comes from and how it is written, and how
// the text read back is converted and applied. The header and the trailer are fixed texts,
// compared and not applied.
struct SettingsLine {
    std::function<std::string(const SettingsSource&)> write;
    std::function<void(frmMain&, const std::string&)> apply;  // empty for a fixed text
    std::string fixed;                                        // the fixed text, if any
};

inline constexpr std::size_t kSettingsLineCount = 18;

// The lines of the settings file in their order, from the header to the trailer.
const std::array<SettingsLine, kSettingsLineCount>& SettingsLines();

}  // namespace Code
