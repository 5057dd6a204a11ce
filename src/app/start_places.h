#pragma once

class frmMain;

namespace Code {

// Shows the folder or files the program was started with (pelbo FOLDER, pelbo FILE...), in
// place of the remembered folder; without any, the remembered folder stays.
void ShowStartPlaces(frmMain& form);

}  // namespace Code
