#pragma once

#include <string>

#include "platform/text_view.h"
#include "platform/window.h"

// A window beside the main one that shows the selected file's length, its first and last bytes
// and what Start would make of it with the options as they stand.
class frmPreview {
public:
    frmPreview();

    platform::Window Form{"frmPreview"};
    platform::TextView txtBytes{Form, "txtBytes"};

    // Shows `text`, the preview of the selection.
    void ShowText(const std::string& text);

    void Form_Resize();
};
