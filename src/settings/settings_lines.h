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

// The lines of the settings file by what they hold, each the number of its place in the file,
// counted from 0: `lines[ini::CropTag]`.
namespace ini {
enum Line : std::size_t {
    Header,
    Height,  // the main window's geometry in its normal state, in twips
    Width,
    Top,
    Left,
    SkipText,  // the skip field's text, its remembered value and its colour
    SkipTag,
    SkipColour,
    CropText,  // the same of the crop field
    CropTag,
    CropColour,
    SkipCheck,  // the values of the two check boxes
    CropCheck,
    AboutTop,  // where the About window stood
    AboutLeft,
    WindowState,
    Folder,  // the folder shown at the time of saving
    Trailer,
};
}  // namespace ini

inline constexpr std::size_t kSettingsLineCount = ini::Trailer + 1;

// The lines of the settings file in their order, from the header to the trailer.
const std::array<SettingsLine, kSettingsLineCount>& SettingsLines();

}  // namespace Code
