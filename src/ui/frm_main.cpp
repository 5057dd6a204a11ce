#include "ui/frm_main.h"

#include "commands/restore_command.h"
#include "commands/start_command.h"
#include "platform/current_folder.h"
#include "platform/drives.h"
#include "prompt/prompt.h"
#include "ui/open_places.h"
#include "ui/preview_text.h"
#include "ui/start_rule.h"

namespace {

constexpr const char* kButtonFont = "MS Sans Serif";
constexpr float kButtonPoints = 9.75f;

void DesignOptionField(platform::TextField& field, const char* tag) {
    field.SetText("0");
    field.SetTag(tag);
    field.SetMaxLength(9);
    field.SetLocked(true);
    field.SetBackColor(platform::colour::ButtonFace);
}

void DesignButton(platform::Button& button, const char* caption, float left) {
    button.Move(left, 3960, 1095, 375);
    button.SetCaption(caption);
    button.SetFont(kButtonFont, kButtonPoints, true);
}

}  // namespace

frmMain::frmMain() {
    CreateMenu();  // first: the menu bar is part of the window's height
    CreateControls();
    ConnectEvents();
}

void frmMain::CreateControls() {
    Form.SetCaption("Pelbo");
    Form.SetIcon(":/art/pelbo.png");
    Form.SetBorder(platform::Window::Border::Sizable);
    Form.SetClientSize(6150, 4410);
    DesignMinimumSize();
    Form.SetLeft(375);
    Form.SetTop(735);

    Drive1.Move(0, 0, 2535, 315);
    Dir1.Move(0, 480, 2535, 2340);
    File1.Move(2535, 0, 3735, 2820);

    Frame2.Move(120, 2880, 3735, 975);
    chkSkip.Move(120, 240, 2175, 255);
    chkSkip.SetCaption("Skip bytes before number");
    txtStart.Move(2280, 240, 975, 285);
    DesignOptionField(txtStart, "1024");
    chkCrop.Move(120, 600, 1575, 255);
    chkCrop.SetCaption("Crop file length to");
    txtLength.Move(1680, 600, 975, 285);
    DesignOptionField(txtLength, "8192");
    Label4.Move(2760, 600, 735, 255);
    Label4.SetCaption("bytes");
    DescribeControls();

    DesignButton(cmdStart, "&Start", 120);
    cmdStart.SetEnabled(false);
    DesignButton(cmdExit, "E&xit", 1440);
    DesignButton(cmdAbout, "&About", 2760);
    Form.SetDefaultButton(cmdStart);
    Form.SetCancelButton(cmdExit);

    Form.SetTabOrder({&File1, &Dir1, &Drive1, &cmdStart, &cmdExit, &cmdAbout, &Frame2, &chkCrop,
                      &txtLength, &Label4, &chkSkip, &txtStart});
    File1.SetFocus();
}

// What the mouse's tool-tips and a screen reader say of the controls whose captions do not
// say it all.
void frmMain::DescribeControls() {
    Drive1.SetAccessibleName("Drive");
    Dir1.SetAccessibleName("Folders");
    File1.SetAccessibleName("Files");
    txtStart.SetAccessibleName("Bytes to skip");
    txtLength.SetAccessibleName("Bytes to keep");
    chkSkip.SetToolTipText(
        "Drop this many bytes from the front of each selected file; the old content is kept "
        "in a .bak file beside it.");
    txtStart.SetToolTipText("How many bytes to drop from the front of each file");
    chkCrop.SetToolTipText(
        "Cut each selected file to this many bytes (after any skip); a file that is shorter "
        "is left at its length.");
    txtLength.SetToolTipText("How many bytes each file keeps");
}

void frmMain::CreateMenu() {
    mnuFile.SetCaption("&File");
    mnuStart.SetCaption("&Start");
    mnuRestore.SetCaption("&Restore from backup");
    mnuExit.SetCaption("&Exit");
    mnuView.SetCaption("&View");
    mnuRefresh.SetCaption("&Refresh");
    mnuRefresh.SetShortcut("F5");
    mnuPreview.SetCaption("&Preview");
    mnuPreview.SetShortcut("Ctrl+P");
    mnuHelp.SetCaption("&Help");
    mnuAbout.SetCaption("&About");
}

void frmMain::ConnectEvents() {
    Form.OnLoad = [this] { Form_Load(); };
    Form.OnResize = [this] { Form_Resize(); };
    // A folder or files dropped from a file manager are shown as if the program was started
    // with them; their paths are whole.
    Form.OnDrop = [this](const std::vector<std::string>& paths) {
        Code::OpenPlaces(*this, paths, "/");
    };
    Drive1.OnChange = [this] { Drive1_Change(); };
    Dir1.OnChange = [this] { Dir1_Change(); };
    chkSkip.OnClick = [this] { chkSkip_Click(); };
    chkCrop.OnClick = [this] { chkCrop_Click(); };
    cmdStart.OnClick = [this] { cmdStart_Click(); };
    mnuStart.OnClick = [this] { mnuStart_Click(); };
    cmdExit.OnClick = [this] { cmdExit_Click(); };
    mnuExit.OnClick = [this] { mnuExit_Click(); };
    mnuRefresh.OnClick = [this] { mnuRefresh_Click(); };
    mnuRestore.OnClick = [this] { mnuRestore_Click(); };
    mnuPreview.OnClick = [this] { mnuPreview_Click(); };
    File1.OnSelectionChange = [this] { UpdatePreview(); };
    txtStart.OnChange = [this] { UpdatePreview(); };
    txtLength.OnChange = [this] { UpdatePreview(); };
    cmdAbout.OnClick = [this] { cmdAbout_Click(); };
    mnuAbout.OnClick = [this] { mnuAbout_Click(); };
}

void frmMain::RefreshFiles() {
    Drive1.SetDrive(platform::CurrentFolder());
    Dir1.SetPath(platform::CurrentFolder());
    File1.SetPath(platform::CurrentFolder());
    Drive1.Refresh();
    Dir1.Refresh();
    File1.Refresh();
    UpdatePreview();
}

// A step that fails and is not retried is skipped: when entering the drive is given up, the
// views still go back to the unchanged current folder.
void frmMain::Drive1_Change() {
    Code::RetryStep([this] { platform::ChangeDrive(Drive1.Drive()); });
    Code::RetryStep([this] { RefreshFiles(); });
}

void frmMain::Dir1_Change() {
    Code::RetryStep([this] { platform::ChangeFolder(Dir1.Path()); });
    Code::RetryStep([this] { RefreshFiles(); });
}

void frmMain::chkSkip_Click() {
    ToggleOption(chkSkip, txtStart);
}

void frmMain::chkCrop_Click() {
    ToggleOption(chkCrop, txtLength);
}

// An option that is on offers the value it remembers; one that is off remembers what the
// field held and shows 0, which the Start command takes as "do nothing".
void frmMain::ToggleOption(const platform::CheckBox& option, platform::TextField& field) {
    if (option.Value() == 1) {
        field.SetLocked(false);
        field.SetBackColor(platform::colour::WindowBackground);
        field.SetText(field.Tag());
    } else {
        field.SetLocked(true);
        field.SetBackColor(platform::colour::ButtonFace);
        field.SetTag(field.Text());
        field.SetText("0");
    }
    Code::UpdateStartEnabled(*this);
}

// The names in the file list belong to the folder shown, which is where the backups and the
// log go; when it cannot be entered the run does not start.
void frmMain::cmdStart_Click() {
    if (!Code::RetryStep([this] { platform::ChangeDrive(Drive1.Drive()); }) ||
        !Code::RetryStep([this] { platform::ChangeFolder(Dir1.Path()); })) {
        return;
    }
    Code::ProcessSelection(File1, txtStart, txtLength);
}

void frmMain::mnuStart_Click() {
    cmdStart_Click();
}

void frmMain::cmdExit_Click() {
    Form.Unload();
}

void frmMain::mnuExit_Click() {
    cmdExit_Click();
}

// The views read the folder again when the user asks, to show what other programs (or a run,
// which leaves them as they were) changed in it meanwhile.
void frmMain::mnuRefresh_Click() {
    Code::RetryStep([this] { RefreshFiles(); });
}

void frmMain::cmdAbout_Click() {
    About->Form.ShowModal(Form);
}

void frmMain::mnuAbout_Click() {
    cmdAbout_Click();
}

// Like Start, in the folder shown; the views are left as they were, as after a run.
void frmMain::mnuRestore_Click() {
    if (!Code::RetryStep([this] { platform::ChangeDrive(Drive1.Drive()); }) ||
        !Code::RetryStep([this] { platform::ChangeFolder(Dir1.Path()); })) {
        return;
    }
    Code::RestoreSelection(File1);
    UpdatePreview();
}

void frmMain::mnuPreview_Click() {
    if (!Preview) {
        Preview = std::make_unique<frmPreview>();
        Preview->Form.SetLeft(Form.Left() + Form.Width());
        Preview->Form.SetTop(Form.Top());
    }
    Preview->Form.Show();
    UpdatePreview();
}

void frmMain::UpdatePreview() {
    if (!Preview || !Preview->Form.Visible()) {
        return;
    }
    const std::int32_t entryCount = File1.ListCount();
    std::int32_t first = -1;
    std::int32_t selected = 0;
    for (std::int32_t entryIndex = 0; entryIndex < entryCount; ++entryIndex) {
        if (File1.Selected(entryIndex)) {
            if (selected == 0) {
                first = entryIndex;
            }
            ++selected;
        }
    }
    if (selected == 0) {
        Preview->ShowText("No file selected.\n");
        return;
    }
    std::string text =
        Code::PreviewOfFile(File1.Path(), File1.List(first), txtStart.Text(), txtLength.Text());
    if (selected > 1) {
        text = "The first of " + std::to_string(selected) + " selected files.\n" + text;
    }
    Preview->ShowText(text);
}
