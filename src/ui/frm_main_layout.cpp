#include "ui/frm_main.h"

// The window keeps the design's distances to its bottom edge for the buttons and the option
// frame, gives the drive and folder column 0.4 of its width and the file list the rest.

namespace {

constexpr float kMinimumHeight = 4100;
constexpr float kMinimumWidth = 4000;
constexpr double kColumnShare = 0.4;
constexpr double kFileListMargin = 100;

float Single(double value) {
    return static_cast<float>(value);
}

}  // namespace

void frmMain::DesignMinimumSize() {
    Form.SetMinimumSize(kMinimumWidth, kMinimumHeight);
}

void frmMain::Form_Load() {
    LayoutReady = 0;
    CaptureLayout();
    LayoutReady = 1;
}

void frmMain::CaptureLayout() {
    ButtonOffset = Single(double{Form.Height()} - cmdStart.Top());
    FrameOffset = Single(double{Form.Height()} - Frame2.Top());
    DirListOffset = Single(double{File1.Height()} - Dir1.Height());
    FileListOffset = Single(double{Form.Height()} - File1.Height());
}

// Below its minimum the window is set to the minimum first. Where that changes the window's
// size, the setting runs this again from within: the inner run lays the window out at the
// minimum, and this one then repeats it with the same values.
void frmMain::Form_Resize() {
    if (Form.WindowState() == platform::Window::Minimized || LayoutReady != 1) {
        return;
    }
    if (Form.Height() < kMinimumHeight) {
        Form.SetHeight(kMinimumHeight);
    }
    if (Form.Width() < kMinimumWidth) {
        Form.SetWidth(kMinimumWidth);
    }
    const double height = Form.Height();
    const double width = Form.Width();
    Drive1.SetLeft(0);
    Drive1.SetWidth(Single(width * kColumnShare));
    Dir1.SetLeft(0);
    Dir1.SetWidth(Single(width * kColumnShare));
    File1.SetLeft(Dir1.Width());
    File1.SetWidth(Single(width - Dir1.Width() - kFileListMargin));
    for (platform::Button* button : {&cmdExit, &cmdAbout, &cmdStart}) {
        button->SetTop(Single(height - ButtonOffset));
    }
    Frame2.SetTop(Single(height - FrameOffset));
    File1.SetHeight(Single(height - FileListOffset));
    Dir1.SetHeight(Single(double{File1.Height()} - DirListOffset));
}
