#pragma once

class frmMain;

namespace Code {

// Start, the button and the menu item, is enabled while either option is on (checked or
// grey) and disabled while both are off.
void UpdateStartEnabled(frmMain& form);

}  // namespace Code
