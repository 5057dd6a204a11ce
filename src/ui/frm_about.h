#pragma once

#include <cstdint>

#include "platform/controls.h"
#include "platform/pictures.h"
#include "platform/window.h"

namespace Code {

// Where the user last left the About window, in twips; the settings file keeps them.
inline std::int16_t AboutTop = 0;
inline std::int16_t AboutLeft = 0;

// A window position as the About window remembers it: rounded to the nearest whole twip,
// halves to the even neighbour, and held within the signed 16-bit range.
std::int16_t RememberedPosition(float twips);

}  // namespace Code

// The program's name, version and what it is for; shown modally over the main window and
// hidden again by OK, wherever the user last left it.
class frmAbout {
public:
    frmAbout();

    platform::Window Form{"frmAbout"};

    platform::Button cmdOK{Form, "cmdOK"};
    platform::Picture picIcon{Form, "picIcon"};
    platform::Label lblDescription{Form, "lblDescription"};
    platform::Label lblTitle{Form, "lblTitle"};
    platform::Image Image1{Form, "Image1"};
    platform::Label Label1{Form, "Label1"};

    void Form_Activate();
    void Form_Unload();
    void cmdOK_Click();

private:
    void CreateControls();
    void RememberPlace();
};
