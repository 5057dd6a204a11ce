#pragma once

// Inside the platform layer only.

namespace platform {

// Whether a window manager looks after the X screen the program shows on: it then frames the
// windows and maximizes a window that asks for it. False on other platforms.
bool WindowManagerRunning();

}  // namespace platform
