#pragma once

namespace platform {

// A modal window that a window manager minimizes anyway (openbox offers it on every dialog,
// whatever the window asks for) comes back at once: while it is away nothing of the program
// that takes input shows, and its main window ignores every key. Called once, after the
// application is made.
void KeepModalWindowsShown();

}  // namespace platform
