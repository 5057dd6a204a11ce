#include "ui/frm_preview.h"

frmPreview::frmPreview() {
    Form.SetCaption("Preview");
    Form.SetIcon(":/art/pelbo.png");
    Form.SetBorder(platform::Window::Border::Sizable);
    Form.SetClientSize(8400, 5400);  // a row of the dump and some 20 rows
    txtBytes.SetAccessibleName("Bytes of the selected file");
    Form.OnResize = [this] { Form_Resize(); };
}

void frmPreview::ShowText(const std::string& text) {
    txtBytes.SetText(text);
}

// The text fills the whole window.
void frmPreview::Form_Resize() {
    if (Form.WindowState() == platform::Window::Minimized) {
        return;
    }
    txtBytes.Move(0, 0, Form.ScaleWidth(), Form.ScaleHeight());
}
