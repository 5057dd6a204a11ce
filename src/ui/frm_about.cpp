/*
 * Builds the About window and carries its place from one showing to the next. The constructor lays
 * out the controls before it connects the events. Activation moves the window to the stored top
 * and left, and OK, or an unload while the window is visible, writes the current ones back.
 * Positions are floats in the window but 16-bit integers in the shared variables, so they are
 * rounded and clamped on the way in.
 */
#include "ui/frm_about.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kDescription =
    "Pelbo shortens files in place. It drops a number of bytes from the front of each "
    "selected file and can cut what remains to a fixed length, keeping the old content "
    "beside it as a .bak backup and noting every file in pelbo.log.\n\n"
    "Pelbo is free software under the MIT licence: you may use, copy, change and give it "
    "away.";

}  // namespace

namespace Code {

std::int16_t RememberedPosition(float twips) {
    // nearbyint rounds in the current mode, which is to nearest with halves to even.
    const double rounded = std::nearbyint(static_cast<double>(twips));
    constexpr double lowest = std::numeric_limits<std::int16_t>::min();
    constexpr double highest = std::numeric_limits<std::int16_t>::max();
    // NaN has to be caught first: std::clamp would hand it through, and converting it to an
    // integer is undefined.
    if (std::isnan(rounded)) {
        return 0;
    }
    // Clamping while still a double keeps the conversion in range: 40000 becomes 32767, and 2.5
    // arrives here already rounded to 2.
    return static_cast<std::int16_t>(std::clamp(rounded, lowest, highest));
}

}  // namespace Code

frmAbout::frmAbout() {
    CreateControls();
    // The handlers capture this object's address, so it must stay where it is for as long as they
    // can be called.
    Form.OnActivate = [this] { Form_Activate(); };
    Form.OnUnload = [this](std::int16_t& /*Cancel*/) { Form_Unload(); };
    cmdOK.OnClick = [this] { cmdOK_Click(); };
}

void frmAbout::CreateControls() {
    Form.SetCaption("About Pelbo");
    Form.SetBorder(platform::Window::Border::FixedDialog);
    Form.SetShowInTaskbar(false);
    Form.SetClientSize(5520, 4755);

    picIcon.Move(240, 240, 540, 540);
    picIcon.SetAutoSize(true);
    picIcon.SetPicture(":/art/pelbo-32.png");

    lblTitle.Move(1080, 240, 1245, 360);
    lblTitle.SetCaption("Pelbo 1.0");
    lblTitle.SetFont("MS Sans Serif", 12, true);

    lblDescription.Move(1080, 720, 4245, 1725);
    lblDescription.SetWordWrap(true);
    lblDescription.SetCaption(kDescription);

    Image1.Move(120, 2640, 2460, 1860);
    Image1.SetSingleBorder(true);
    Image1.SetStretch(false);
    Image1.SetPicture(":/art/tape.jpg");
    Image1.SetToolTipText("A strip of paper tape with its first holes snipped away");

    Label1.Move(2760, 2760, 2415, 615);
    Label1.SetWordWrap(true);
    Label1.SetCaption("Written by the Pelbo developers, 2026.");

    cmdOK.Move(4560, 4200, 900, 345);
    cmdOK.SetCaption("OK");
    cmdOK.SetFont("MS Sans Serif", 12, true);
    Form.SetDefaultButton(cmdOK);
    Form.SetCancelButton(cmdOK);

    Form.SetTabOrder({&cmdOK, &picIcon, &lblDescription, &lblTitle, &Label1});
    cmdOK.SetFocus();
}

void frmAbout::Form_Activate() {
    // Read at each activation, not once at construction, so a place stored since then takes
    // effect.
    Form.SetTop(Code::AboutTop);
    Form.SetLeft(Code::AboutLeft);
}

// Some window managers give the window a close button all the same; closing it by that
// keeps the window's place, as OK does.
void frmAbout::Form_Unload() {
    // OK has stored the place before it hides the window, so an unload while hidden leaves the
    // stored values alone.
    if (Form.Visible()) {
        RememberPlace();
    }
}

void frmAbout::cmdOK_Click() {
    // The place is taken while the window is still shown, before hiding it.
    RememberPlace();
    Form.Hide();
}

void frmAbout::RememberPlace() {
    Code::AboutTop = Code::RememberedPosition(Form.Top());
    Code::AboutLeft = Code::RememberedPosition(Form.Left());
}
