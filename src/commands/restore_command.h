#pragma once

#include "platform/views.h"

namespace Code {

// Puts back the backup of every file selected in `File1`, in list order, in the current
// folder; a selected backup stands for its file, and a file selected twice so is restored
// once. Files without a backup, and files whose file system cannot swap two names in one
// step, are left as they are and named in a dialog. A file that fails is offered for retry;
// Cancel goes on with the next one.
void RestoreSelection(platform::FileList& File1);

}  // namespace Code
