#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/current_folder.h"
#include "platform/drives.h"
#include "platform/events.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/test_window_support.h"
#include "support/dialogs.h"
#include "support/file_list.h"
#include "support/temp_folder.h"
#include "ui/frm_main.h"
#include "ui/start_rule.h"

namespace {

using platform::PromptAnswer;
using testing_support::Exists;
using testing_support::Find;
using testing_support::ReadBytes;
using testing_support::WriteBytes;
using Names = std::vector<std::string>;
using testing_support::Entries;

// The main window shown on a folder with two files and a subfolder.
class MainWindow : public ::testing::Test {
protected:
    MainWindow() {
        WriteBytes("one", "0123456789");
        WriteBytes("two", "abcdefghij");
        std::filesystem::create_directory("sub");
        WriteBytes("sub/inner", "x");
        form.Form.OnUnload = [this](std::int16_t&) { ++unloads; };
        form.Form.Show();
        Code::UpdateStartEnabled(form);
        form.RefreshFiles();
        QApplication::setActiveWindow(Find(form.Form, "frmMain"));
    }
    ~MainWindow() override {
        platform::faults::Clear();
        platform::OverrideDrives({});
        EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
    }

    void Key(const char* control, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* widget = Find(form.Form, control);
        widget->setFocus();
        QTest::keyClick(widget, key, modifiers);
    }

    void Activate(const char* folderName) {
        auto* tree = Find<QTreeWidget>(form.Form, "Dir1");
        const auto found = tree->findItems(folderName, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        // A double click as the window system delivers it: a click, then the second press.
        const QPoint place = tree->visualItemRect(found[0]).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, place);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, place);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, place);
    }

    void ExpectViewsOn(const std::string& path) {
        EXPECT_EQ(platform::CurrentFolder(), path);
        EXPECT_EQ(form.Dir1.Path(), path);
        EXPECT_EQ(form.File1.Path(), path);
        EXPECT_EQ(Entries(form.File1), platform::ListFiles(path));
        EXPECT_EQ(form.Drive1.Drive(), platform::DriveOf(path));
        EXPECT_EQ(Find<QTreeWidget>(form.Form, "Dir1")->currentItem()->text(0).toStdString(),
                  std::filesystem::path(path).filename().string());
    }

    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;
    frmMain form;
    int unloads = 0;
};

TEST_F(MainWindow, ControlsStandWhereTheyWereDesigned) {
    struct Place {
        platform::Control* control;
        float left, top, width, height;
    };
    // The first showing lays the window out, so of the three views only what the layout
    // leaves alone is still as designed (the layout's own tests check the rest).
    EXPECT_EQ(form.Drive1.Top(), 0);
    EXPECT_EQ(form.Drive1.Height(), 315);
    EXPECT_EQ(form.Dir1.Top(), 480);
    EXPECT_EQ(form.File1.Top(), 0);
    const Place places[] = {
        {&form.Frame2, 120, 2880, 3735, 975},    {&form.chkSkip, 120, 240, 2175, 255},
        {&form.txtStart, 2280, 240, 975, 285},   {&form.chkCrop, 120, 600, 1575, 255},
        {&form.txtLength, 1680, 600, 975, 285},  {&form.Label4, 2760, 600, 735, 255},
        {&form.cmdStart, 120, 3960, 1095, 375},  {&form.cmdExit, 1440, 3960, 1095, 375},
        {&form.cmdAbout, 2760, 3960, 1095, 375},
    };
    for (const auto& place : places) {
        const auto& c = *place.control;
        EXPECT_EQ((std::vector<float>{c.Left(), c.Top(), c.Width(), c.Height()}),
                  (std::vector<float>{place.left, place.top, place.width, place.height}))
            << c.Name();
        EXPECT_NE(Find(form.Form, c.Name().c_str()), nullptr);
    }
    EXPECT_EQ(form.Form.Caption(), "Pelbo");
    EXPECT_FALSE(Find(form.Form, "frmMain")->windowIcon().isNull());
    EXPECT_FLOAT_EQ(form.Form.ScaleWidth(), 6150);
    EXPECT_FLOAT_EQ(form.Form.ScaleHeight(), 4410);
}

TEST_F(MainWindow, CaptionsFontsAndTheStartingStateOfTheOptions) {
    EXPECT_EQ(form.chkSkip.Caption(), "Skip bytes before number");
    EXPECT_EQ(form.chkCrop.Caption(), "Crop file length to");
    EXPECT_EQ(form.Label4.Caption(), "bytes");
    EXPECT_EQ(form.cmdStart.Caption(), "&Start");
    EXPECT_EQ(form.cmdExit.Caption(), "E&xit");
    EXPECT_EQ(form.cmdAbout.Caption(), "&About");
    EXPECT_EQ(form.mnuFile.Caption(), "&File");
    EXPECT_EQ(form.mnuStart.Caption(), "&Start");
    EXPECT_EQ(form.mnuExit.Caption(), "&Exit");
    EXPECT_EQ(form.mnuView.Caption(), "&View");
    EXPECT_EQ(form.mnuRefresh.Caption(), "&Refresh");
    EXPECT_EQ(form.mnuHelp.Caption(), "&Help");
    EXPECT_EQ(form.mnuAbout.Caption(), "&About");
    for (const char* name : {"cmdStart", "cmdExit", "cmdAbout"}) {
        const QFont font = Find(form.Form, name)->font();
        EXPECT_TRUE(font.bold()) << name;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.75) << name;
    }
    for (auto* field : {&form.txtStart, &form.txtLength}) {
        EXPECT_EQ(field->Text(), "0");
        EXPECT_TRUE(field->Locked());
        EXPECT_EQ(field->BackColor(), platform::colour::ButtonFace);
        EXPECT_EQ(field->MaxLength(), 9);
    }
    EXPECT_EQ(form.txtStart.Tag(), "1024");
    EXPECT_EQ(form.txtLength.Tag(), "8192");
    EXPECT_EQ(form.chkSkip.Value(), 0);
    EXPECT_EQ(form.chkCrop.Value(), 0);
}

TEST(MainWindowDesign, StartBeginsDisabledAndItsMenuItemEnabled) {
    frmMain form;
    EXPECT_FALSE(form.cmdStart.Enabled());
    EXPECT_TRUE(form.mnuStart.Enabled());
}

// Tab goes through the controls in the designed order, passing over the frame, the label and
// the disabled Start button; the file list has the focus first.
TEST_F(MainWindow, TabFollowsTheKeyboardOrder) {
    QWidget* top = Find(form.Form, "frmMain");
    EXPECT_EQ(top->focusWidget()->objectName(), "File1");
    Names visited;
    for (int i = 0; i < 9; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        visited.push_back(focused->objectName().toStdString());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(visited, (Names{"File1", "Dir1", "Drive1", "cmdExit", "cmdAbout", "chkCrop",
                              "txtLength", "chkSkip", "txtStart"}));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "File1");
}

TEST_F(MainWindow, AnOptionRemembersWhatWasTypedWhileItIsOff) {
    form.chkSkip.SetValue(1);
    EXPECT_EQ(form.txtStart.Text(), "1024");
    EXPECT_FALSE(form.txtStart.Locked());
    EXPECT_EQ(form.txtStart.BackColor(), platform::colour::WindowBackground);

    auto* field = Find(form.Form, "txtStart");
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, "512");
    EXPECT_EQ(form.txtStart.Text(), "512");

    form.chkSkip.SetValue(0);
    EXPECT_EQ(form.txtStart.Text(), "0");
    EXPECT_EQ(form.txtStart.Tag(), "512");
    EXPECT_TRUE(form.txtStart.Locked());
    EXPECT_EQ(form.txtStart.BackColor(), platform::colour::ButtonFace);

    form.chkSkip.SetValue(1);
    EXPECT_EQ(form.txtStart.Text(), "512");
    EXPECT_FALSE(form.txtStart.Locked());

    form.chkCrop.SetValue(1);
    EXPECT_EQ(form.txtLength.Text(), "8192");
    form.chkCrop.SetValue(2);  // grey counts as off for the field
    EXPECT_EQ(form.txtLength.Text(), "0");
    EXPECT_TRUE(form.txtLength.Locked());
}

TEST_F(MainWindow, StartIsEnabledWhileEitherOptionIsOnOrGrey) {
    auto* menuStart = qobject_cast<QAction*>(Find<QObject>(form.Form, "mnuStart"));
    auto* cmdStart = Find(form.Form, "cmdStart");
    const auto both = [&] {
        EXPECT_EQ(cmdStart->isEnabled(), menuStart->isEnabled());
        return cmdStart->isEnabled();
    };
    EXPECT_FALSE(both());
    form.chkSkip.SetValue(1);
    EXPECT_TRUE(both());
    form.chkCrop.SetValue(1);
    form.chkSkip.SetValue(0);
    EXPECT_TRUE(both());
    form.chkCrop.SetValue(0);
    EXPECT_FALSE(both());
    form.chkCrop.SetValue(2);
    EXPECT_TRUE(both());
    form.chkCrop.SetValue(0);
    QTest::mouseClick(Find(form.Form, "chkCrop"), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(form.chkCrop.Value(), 1);
    EXPECT_TRUE(both());
}

TEST_F(MainWindow, EnteringASubfolderShowsItInAllThreeViews) {
    Activate("sub");
    ExpectViewsOn(folder.Path() + "/sub");
    EXPECT_EQ(Entries(form.File1), Names{"inner"});
    Activate(std::filesystem::path(folder.Path()).filename().c_str());
    ExpectViewsOn(folder.Path());
}

TEST_F(MainWindow, AFolderThatCannotBeEnteredIsOfferedForRetryAndCancelStaysPut) {
    platform::faults::FailAt(platform::faults::Step::ChangeFolder, EACCES);
    dialogs.Answer(PromptAnswer::Cancel);
    Activate("sub");
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 70");
    EXPECT_EQ(dialogs.Shown()[0].buttons, platform::DialogButtons::RetryCancel);
    ExpectViewsOn(folder.Path());
    EXPECT_EQ(Entries(form.File1), (Names{"one", "two"}));
}

TEST_F(MainWindow, RetryEntersTheFolderOnceItCanBeEntered) {
    platform::faults::FailAt(platform::faults::Step::ChangeFolder, EACCES);
    dialogs.Answer(PromptAnswer::Retry);
    Activate("sub");
    EXPECT_EQ(dialogs.Shown().size(), 1u);
    ExpectViewsOn(folder.Path() + "/sub");
}

// What changed in the folder since it was shown appears when the user asks for it: F5 from
// any control, or View > Refresh. A folder that cannot be read then is offered for retry.
TEST_F(MainWindow, F5AndViewRefreshReadTheFolderAgain) {
    const auto listed = [this](const std::string& name) {
        const Names names = Entries(form.File1);
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    const std::function<void()> asks[] = {
        [this] { Key("File1", Qt::Key_F5); },
        [this] { Key("txtStart", Qt::Key_F5); },
        [this] { Key("Dir1", Qt::Key_F5); },
        [this] { qobject_cast<QAction*>(Find<QObject>(form.Form, "mnuRefresh"))->trigger(); },
    };
    int made = 0;
    for (const auto& ask : asks) {
        const std::string name = "new" + std::to_string(++made);
        WriteBytes(name, "x");
        std::filesystem::create_directory("folder" + std::to_string(made));
        EXPECT_EQ(Entries(form.File1).size(), static_cast<std::size_t>(made + 1)) << name;
        ask();
        EXPECT_EQ(Entries(form.File1).size(), static_cast<std::size_t>(made + 2)) << name;
        EXPECT_TRUE(listed(name)) << name;
        EXPECT_NE(Find<QTreeWidget>(form.Form, "Dir1")
                      ->findItems(QString::fromStdString("folder" + std::to_string(made)),
                                  Qt::MatchExactly | Qt::MatchRecursive)
                      .size(),
                  0)
            << name;
    }
    EXPECT_TRUE(dialogs.Shown().empty());

    WriteBytes("later", "x");
    platform::faults::FailAt(platform::faults::Step::CurrentFolder, EIO);
    dialogs.Answer(PromptAnswer::Retry);
    Key("File1", Qt::Key_F5);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 57");
    EXPECT_TRUE(listed("later"));
}

// A screen reader hears each view and field by what it is for: the drive list by its name,
// with the drive as its value, and the folder tree's one column under the tree's name.
TEST_F(MainWindow, ScreenReadersHearTheControlsByTheirNames) {
    const std::pair<const char*, const char*> names[] = {{"Drive1", "Drive"},
                                                         {"Dir1", "Folders"},
                                                         {"File1", "Files"},
                                                         {"txtStart", "Bytes to skip"},
                                                         {"txtLength", "Bytes to keep"}};
    for (const auto& [control, name] : names) {
        QAccessibleInterface* described =
            QAccessible::queryAccessibleInterface(Find(form.Form, control));
        ASSERT_NE(described, nullptr) << control;
        EXPECT_EQ(described->text(QAccessible::Name).toStdString(), name) << control;
    }
    QAccessibleInterface* drive = QAccessible::queryAccessibleInterface(Find(form.Form, "Drive1"));
    EXPECT_EQ(drive->role(), QAccessible::ComboBox);
    EXPECT_EQ(drive->text(QAccessible::Value).toStdString(), form.Drive1.Drive());
    ASSERT_EQ(drive->childCount(), 1);
    EXPECT_EQ(drive->child(0)->childCount(), Find<QComboBox>(form.Form, "Drive1")->count());
    EXPECT_EQ(Find<QTreeWidget>(form.Form, "Dir1")->headerItem()->text(0), "Folders");
}

// A locked field is read-only to a screen reader, and an unlocked one editable: it may then be
// changed through the reader too, and reads as the field shows.
TEST_F(MainWindow, ScreenReadersHearWhetherAFieldTakesTyping) {
    QAccessibleInterface* field =
        QAccessible::queryAccessibleInterface(Find(form.Form, "txtStart"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_TRUE(field->state().readOnly);
    EXPECT_FALSE(field->state().editable);
    EXPECT_EQ(field->editableTextInterface(), nullptr);
    ASSERT_NE(field->textInterface(), nullptr);
    EXPECT_EQ(field->textInterface()->text(0, field->textInterface()->characterCount()), "0");

    form.chkSkip.SetValue(1);
    EXPECT_FALSE(field->state().readOnly);
    EXPECT_TRUE(field->state().editable);
    EXPECT_EQ(field->text(QAccessible::Value), "1024");
    ASSERT_NE(field->editableTextInterface(), nullptr);
    field->editableTextInterface()->replaceText(1, 4, "5");
    EXPECT_EQ(form.txtStart.Text(), "15");
    EXPECT_EQ(field->textInterface()->text(0, 2), "15");
}

class MainWindowDrives : public MainWindow {
protected:
    MainWindowDrives() {
        std::filesystem::create_directories("stick/photos");
        stick = folder.Path() + "/stick";
        platform::OverrideDrives({stick});
        form.Drive1.Refresh();
    }
    void PickStick() { Key("Drive1", Qt::Key_Down); }

    std::string stick;
};

TEST_F(MainWindowDrives, PickingADriveEntersItsRoot) {
    PickStick();
    ExpectViewsOn(stick);
    EXPECT_EQ(form.Drive1.Drive(), stick);
}

TEST_F(MainWindowDrives, ADriveWithNoMediumIsOfferedForRetryAndCancelLeavesTheViewsAsTheyWere) {
    platform::faults::FailAt(platform::faults::Step::ChangeFolder, ENOMEDIUM);
    dialogs.Answer(PromptAnswer::Cancel);
    PickStick();
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 71");
    EXPECT_EQ(form.Drive1.Drive(), "/");
    EXPECT_EQ(Find<QComboBox>(form.Form, "Drive1")->currentText(), "/");
    ExpectViewsOn(folder.Path());
}

TEST_F(MainWindowDrives, AVolumeThatHasGoneAwayIsNotReady) {
    std::filesystem::remove_all(stick);
    dialogs.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Cancel);
    PickStick();
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[1].title, "Error# 71");
    EXPECT_EQ(dialogs.Shown()[1].text, "Disk not ready");
    ExpectViewsOn(folder.Path());
}

TEST_F(MainWindow, EnterPressesStartOnlyWhileItIsEnabled) {
    Key("File1", Qt::Key_Return);
    Key("txtStart", Qt::Key_Return);
    EXPECT_TRUE(dialogs.Shown().empty());

    form.chkSkip.SetValue(1);
    dialogs.Answer(PromptAnswer::Ok);
    Key("File1", Qt::Key_Return);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Duh!");
    EXPECT_EQ(unloads, 0);
}

TEST_F(MainWindow, EscapeTheExitButtonTheMenuAndTheCloseBoxEachUnloadTheWindow) {
    Key("txtLength", Qt::Key_Escape);
    EXPECT_EQ(unloads, 1);
    form.Form.Show();
    QTest::mouseClick(Find(form.Form, "cmdExit"), Qt::LeftButton);
    EXPECT_EQ(unloads, 2);
    form.Form.Show();
    qobject_cast<QAction*>(Find<QObject>(form.Form, "mnuExit"))->trigger();
    EXPECT_EQ(unloads, 3);
    form.Form.Show();
    Find(form.Form, "frmMain")->close();
    EXPECT_EQ(unloads, 4);
    EXPECT_FALSE(form.Form.Visible());
}

// Start works on the folder shown, wherever the current folder has gone since.
TEST_F(MainWindow, StartProcessesTheSelectionInTheFolderShown) {
    form.chkSkip.SetValue(1);
    form.txtStart.SetText("4");
    form.File1.SetSelected(1, true);
    platform::ChangeFolder(folder.Path() + "/sub");
    dialogs.Answer(PromptAnswer::Ok);
    qobject_cast<QAction*>(Find<QObject>(form.Form, "mnuStart"))->trigger();
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Done!");
    EXPECT_EQ(ReadBytes(folder.Path() + "/two"), "efghij");
    EXPECT_EQ(ReadBytes(folder.Path() + "/one"), "0123456789");
    EXPECT_TRUE(Exists(folder.Path() + "/pelbo.log"));
    EXPECT_FALSE(Exists(folder.Path() + "/sub/pelbo.log"));
    // The list is not read again after the run.
    EXPECT_EQ(Entries(form.File1), (Names{"one", "two"}));
}

TEST_F(MainWindow, StartDoesNotRunWhenTheFolderShownCannotBeEntered) {
    form.chkSkip.SetValue(1);
    form.File1.SetSelected(0, true);
    platform::faults::FailAt(platform::faults::Step::ChangeFolder, EACCES);
    dialogs.Answer(PromptAnswer::Cancel);
    form.cmdStart_Click();
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 70");
    EXPECT_EQ(ReadBytes("one"), "0123456789");
    EXPECT_FALSE(Exists("pelbo.log"));
}

}  // namespace
