#pragma once

class frmMain;

namespace Code {

// The program's start: makes the About window, shows the main window, brings back the
// settings and shows the current folder.
void Main();

// The one way out, reached from the main window's unload: saves the settings, unloads both
// windows and ends the program.
[[noreturn]] void ShutDown();

// The main window Main made.
frmMain& MainForm();

// Destroys the windows Main made, while the windowing platform still stands; the program
// ends without it through ShutDown, and tests start afresh with it.
void DestroyWindows();

}  // namespace Code
