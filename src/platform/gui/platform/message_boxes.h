#pragma once

namespace platform {

// Makes ShowMessage bring up a real message box on the screen (RunApplication does it).
void UseMessageBoxes();

}  // namespace platform
