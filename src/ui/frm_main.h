#pragma once

#include <memory>

#include "platform/controls.h"
#include "platform/views.h"
#include "platform/window.h"
#include "ui/frm_about.h"
#include "ui/frm_preview.h"

// The program's working window: drive, folder and files on top, the two options below, and
// the Start, Exit and About commands.
class frmMain {
public:
    frmMain();

    // Declared first: every control below sits on it.
    platform::Window Form{"frmMain"};

    platform::DriveList Drive1{Form, "Drive1"};
    platform::FolderTree Dir1{Form, "Dir1"};
    platform::FileList File1{Form, "File1"};
    platform::Frame Frame2{Form, "Frame2"};
    platform::CheckBox chkSkip{Frame2, "chkSkip"};
    platform::TextField txtStart{Frame2, "txtStart"};
    platform::CheckBox chkCrop{Frame2, "chkCrop"};
    platform::TextField txtLength{Frame2, "txtLength"};
    platform::Label Label4{Frame2, "Label4"};
    platform::Button cmdStart{Form, "cmdStart"};
    platform::Button cmdExit{Form, "cmdExit"};
    platform::Button cmdAbout{Form, "cmdAbout"};
    platform::MenuItem mnuFile{Form, "mnuFile"};
    platform::MenuItem mnuStart{mnuFile, "mnuStart"};
    platform::MenuItem mnuRestore{mnuFile, "mnuRestore"};
    platform::MenuItem mnuExit{mnuFile, "mnuExit"};
    platform::MenuItem mnuView{Form, "mnuView"};
    platform::MenuItem mnuRefresh{mnuView, "mnuRefresh"};
    platform::MenuItem mnuPreview{mnuView, "mnuPreview"};
    platform::MenuItem mnuHelp{Form, "mnuHelp"};
    platform::MenuItem mnuAbout{mnuHelp, "mnuAbout"};

    // The About window, which the About command shows over this one; Main makes it.
    frmAbout* About = nullptr;
    // The preview of the selection, made when it is first asked for.
    std::unique_ptr<frmPreview> Preview;

    // Distances measured from the design when the window loads, in twips, that the layout
    // keeps on every resize.
    float ButtonOffset = 0;    // window height less the top of the buttons
    float FrameOffset = 0;     // window height less the top of the option frame
    float FileListOffset = 0;  // window height less the height of the file list
    float DirListOffset = 0;   // height of the file list less the height of the folder tree
    std::int16_t LayoutReady = 0;

    // Shows the current folder in all three views and reads them again.
    void RefreshFiles();

    void Form_Load();
    void Form_Resize();

    void Drive1_Change();
    void Dir1_Change();
    void chkSkip_Click();
    void chkCrop_Click();
    void cmdStart_Click();
    void mnuStart_Click();
    void cmdExit_Click();
    void mnuExit_Click();
    void mnuRefresh_Click();
    void mnuRestore_Click();
    void mnuPreview_Click();
    // Shows the first selected file in the preview, while that is open.
    void UpdatePreview();
    void cmdAbout_Click();
    void mnuAbout_Click();

private:
    void CaptureLayout();
    // The smallest size the layout keeps, told to the window manager too.
    void DesignMinimumSize();
    void CreateControls();
    void CreateMenu();
    void DescribeControls();
    void ConnectEvents();
    void ToggleOption(const platform::CheckBox& option, platform::TextField& field);
};
