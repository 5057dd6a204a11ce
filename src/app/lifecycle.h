#pragma once

class frmMain;

namespace Code {

// The program's start: shows the main window on the current folder.
void Main();

// The one way out: ends the program. It is reached from the main window's unload.
[[noreturn]] void ShutDown();

// The main window Main made.
frmMain& MainForm();

// Destroys the windows Main made; the end of the process does it otherwise (tests).
void DestroyWindows();

}  // namespace Code
