/*
 * Drives the main window the way a person would, with keys, clicks, menu picks and accessibility
 * calls, and checks what the views, the dialogs and the files on disk show afterwards. The shared
 * fixture fills a temporary folder, shows the form on it and counts unloads. A test then sets its
 * options, queues answers for the dialogs it expects, arms a fault where a failing system call is
 * wanted, and acts. Answers and faults have to be in place before the action, because the dialogs
 * are raised and answered while it runs.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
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
#include "support/control_places.h"
#include "support/dialogs.h"
#include "support/file_list.h"
#include "support/find_widget.h"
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
    // The members are built before this body runs, so the form already exists when the files are
    // written. That is why the list is read again with RefreshFiles after the window is shown. The
    // relative names land in the temporary folder, which is the current folder at this point.
    MainWindow() {
        WriteBytes("one", "0123456789");
        WriteBytes("two", "abcdefghij");
        std::filesystem::create_directory("sub");
        WriteBytes("sub/inner", "x");
        // The handler replaces whatever was set for unloading and leaves its argument untouched,
        // so the unload goes ahead and is merely counted.
        form.Form.OnUnload = [this](std::int16_t&) { ++unloads; };
        form.Form.Show();
        Code::UpdateStartEnabled(form);
        form.RefreshFiles();
        // Qt gives keyboard focus and shortcuts to the active window, so without this setFocus and
        // the access keys would have no effect in the tests.
        QApplication::setActiveWindow(Find(form.Form, "frmMain"));
    }
    // Runs before the members are destroyed, so faults and drives are reset while the form still
    // exists and do not leak into the next test. The last check makes a failure kept from an event
    // handler fail the test that caused it. It is an EXPECT because googletest does not allow
    // fatal assertions in a destructor.
    ~MainWindow() override {
        platform::faults::Clear();
        platform::OverrideDrives({});
        EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
    }

    // The control gets the focus first, so that keys it does not handle itself, such as F5, Return
    // or Escape, reach the form as they would with the user working in that control.
    void Key(const char* control, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* widget = Find(form.Form, control);
        widget->setFocus();
        QTest::keyClick(widget, key, modifiers);
    }

    // Opens a folder by its label in the tree. The label has to be unique among the items at all
    // levels, since the search is recursive and the parent folder is reached by its name as well.
    void Activate(const char* folderName) {
        auto* tree = Find<QTreeWidget>(form.Form, "Dir1");
        const auto found = tree->findItems(folderName, Qt::MatchExactly | Qt::MatchRecursive);
        // Guards found[0] below. A fatal assertion in a helper leaves the helper alone: the
        // calling test records the failure and carries on.
        ASSERT_EQ(found.size(), 1);
        // A double click as the window system delivers it: a click, then the second press.
        const QPoint place = tree->visualItemRect(found[0]).center();
        // visualItemRect is in the viewport's coordinates, and item views take their mouse events
        // there, so the events go to the viewport and not to the tree itself.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, place);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, place);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, place);
    }

    // Checks that the current folder, the folder tree, the file list and the drive list agree on
    // one path. The tree's current item is compared with the last part of the path, "sub" for
    // ".../sub", so the path must not end in a slash: filename() would then be empty.
    void ExpectViewsOn(const std::string& path) {
        EXPECT_EQ(platform::CurrentFolder(), path);
        EXPECT_EQ(form.Dir1.Path(), path);
        EXPECT_EQ(form.File1.Path(), path);
        EXPECT_EQ(Entries(form.File1), platform::ListFiles(path));
        EXPECT_EQ(form.Drive1.Drive(), platform::DriveOf(path));
        EXPECT_EQ(Find<QTreeWidget>(form.Form, "Dir1")->currentItem()->text(0).toStdString(),
                  std::filesystem::path(path).filename().string());
    }

    // Declared before the form so that it exists when the form is built and, members being
    // destroyed in reverse order, is removed after the form has gone.
    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;
    frmMain form;
    // Raised by the OnUnload handler set in the constructor; the tests compare it to tell that the
    // window was unloaded exactly as often as asked.
    int unloads = 0;
};

// What a person sees of a control: all of it, but of a check box only its box and its
// caption, which end before the field beside it.
QRect SeenPlace(QWidget* widget) {
    // The result is in the parent's coordinates, as geometry() is. Two places can therefore be
    // compared only when both controls have the same parent.
    auto* box = qobject_cast<QCheckBox*>(widget);
    if (box == nullptr) {
        return widget->geometry();
    }
    QStyleOptionButton option;
    // initFrom takes the rectangle, font metrics and state from the widget but not its caption,
    // which is set separately.
    option.initFrom(box);
    option.text = box->text();
    const QStyle* style = box->style();
    QRect caption = style->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    // The style's contents rectangle runs on to the widget's far edge. Cut to the width of the
    // text, it no longer reaches under the field that stands beside the caption.
    caption.setWidth(QFontMetrics(box->font()).horizontalAdvance(box->text()));
    return style->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box)
        .united(caption)
        .translated(box->pos());
}

// One row of the size table, in twips as the form measures itself. The name becomes the end of the
// test's name.
struct WindowSize {
    const char* name;
    float width;  // 0: as the window first shows
    float height;
};

// Joins the fixture with a parameter, so that a fresh window is built and shown for each size in
// the table.
class MainWindowAtSize : public MainWindow, public ::testing::WithParamInterface<WindowSize> {};

// At the size it first shows, at the least it keeps and when large, no control covers
// another or reaches out of the window's client area (nor the options out of their frame),
// and they read as designed: the drive above the folders, both beside the files, the two
// option rows one above the other each with its field after its caption, the buttons in a
// row below them.
TEST_P(MainWindowAtSize, NoControlCoversAnotherOrLeavesTheWindow) {
    const WindowSize& size = GetParam();
    // Width alone decides: a row with width 0 leaves the height unset too, so the window keeps the
    // size it was first shown with.
    if (size.width > 0) {
        form.Form.SetWidth(size.width);
        form.Form.SetHeight(size.height);
    }
    const auto place = [&](const char* name) { return SeenPlace(Find(form.Form, name)); };
    testing_support::ExpectApartAndInside(
        form.Form, {"Drive1", "Dir1", "File1", "Frame2", "cmdStart", "cmdExit", "cmdAbout"},
        SeenPlace);
    // These stand inside the frame, so they are checked as a group of their own; their coordinates
    // count from the frame and not from the window.
    testing_support::ExpectApartAndInside(
        form.Form, {"chkSkip", "txtStart", "chkCrop", "txtLength", "Label4"}, SeenPlace);
    const auto above = [&](const char* upper, const char* lower) {
        // QRect::bottom() is the last row inside the rectangle, so controls that touch still pass:
        // a control at top 0 with height 20 has bottom 19, which is less than a next top of 20.
        EXPECT_LT(place(upper).bottom(), place(lower).top()) << upper << " above " << lower;
    };
    // Besides the left-to-right order, this asks that the two share some height. Rows 10 to 29 and
    // 25 to 44 do, as 10 <= 44 and 25 <= 29; rows 10 to 29 and 30 to 49 do not, as 30 <= 29 fails.
    const auto before = [&](const char* first, const char* next) {
        EXPECT_LT(place(first).right(), place(next).left()) << first << " before " << next;
        EXPECT_TRUE(place(first).top() <= place(next).bottom() &&
                    place(next).top() <= place(first).bottom())
            << first << " in the row of " << next;
    };
    above("Drive1", "Dir1");
    EXPECT_LT(place("Dir1").right(), place("File1").left());
    // Lined up: the drive list with the top of the files, the folders with their bottom, and
    // the row of buttons with both sides of the frame.
    EXPECT_EQ(place("Drive1").top(), place("File1").top());
    EXPECT_EQ(place("Dir1").bottom(), place("File1").bottom());
    EXPECT_EQ(place("cmdStart").left(), place("Frame2").left());
    EXPECT_EQ(place("cmdAbout").right(), place("Frame2").right());
    above("File1", "Frame2");
    above("Dir1", "Frame2");
    above("Frame2", "cmdStart");
    before("cmdStart", "cmdExit");
    before("cmdExit", "cmdAbout");
    above("chkSkip", "chkCrop");
    before("chkSkip", "txtStart");
    before("chkCrop", "txtLength");
    before("txtLength", "Label4");
}

// The layout tests expect 4000 by 4100 to be the smallest size the window keeps. The last argument
// names the tests by their row; googletest accepts letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Table, MainWindowAtSize,
                         ::testing::Values(WindowSize{"first_shown", 0, 0},
                                           WindowSize{"least", 4000, 4100},
                                           WindowSize{"large", 9000, 7000}),
                         [](const auto& test) { return std::string(test.param.name); });

// The window's title bar names the program and shows its icon; each button and menu reads
// as designed, with its access key underlined, and that key presses it: the buttons' from the
// window, an item's in its menu opened by the menu's key. The options' captions take no key.
TEST_F(MainWindow, CaptionsShowTheirAccessKeysAndTheKeysPressTheirControls) {
    QWidget* top = Find(form.Form, "frmMain");
    EXPECT_EQ(top->windowTitle(), "Pelbo");
    EXPECT_FALSE(top->windowIcon().isNull());
    // Gives the caption as it is read, "&Start" as "Start". It works on a copy because remove()
    // changes the string in place.
    const auto readAs = [](const QString& caption) {
        QString text = caption;
        return text.remove(QLatin1Char('&')).toStdString();
    };
    // QKeySequence::mnemonic turns "&Start" into Alt+S and gives an empty sequence for a caption
    // without an access key, which is what the options are checked for.
    const auto keyOf = [](const QString& caption) {
        return QKeySequence::mnemonic(caption).toString().toStdString();
    };
    const std::pair<const char*, const char*> options[] = {{"chkSkip", "Skip bytes before number"},
                                                           {"chkCrop", "Crop file length to"}};
    for (const auto& [name, text] : options) {
        EXPECT_EQ(Find<QCheckBox>(form.Form, name)->text().toStdString(), text);
        EXPECT_EQ(keyOf(Find<QCheckBox>(form.Form, name)->text()), "") << name;
    }
    EXPECT_EQ(Find<QLabel>(form.Form, "Label4")->text().toStdString(), "bytes");

    std::vector<std::string> pressed;
    // Replaces the control's own handler, so a press leaves just its name behind: no run starts,
    // no dialog opens and Exit does not close the window halfway through the test.
    const auto record = [&pressed](std::function<void()>& handler, const char* name) {
        handler = [&pressed, name] { pressed.emplace_back(name); };
    };
    record(form.cmdStart.OnClick, "cmdStart");
    record(form.cmdExit.OnClick, "cmdExit");
    record(form.cmdAbout.OnClick, "cmdAbout");
    record(form.mnuStart.OnClick, "mnuStart");
    record(form.mnuRestore.OnClick, "mnuRestore");
    record(form.mnuExit.OnClick, "mnuExit");
    record(form.mnuRefresh.OnClick, "mnuRefresh");
    record(form.mnuPreview.OnClick, "mnuPreview");
    record(form.mnuAbout.OnClick, "mnuAbout");

    // For a button the key is the whole combination, such as "Alt+S"; for a menu item it is the
    // bare letter, typed once its menu is open.
    struct Keyed {
        const char* name;
        const char* text;
        const char* key;
    };
    form.chkSkip.SetValue(1);  // Start takes its key only while it is enabled
    for (const Keyed& button :
         {Keyed{"cmdStart", "Start", "Alt+S"}, Keyed{"cmdExit", "Exit", "Alt+X"},
          Keyed{"cmdAbout", "About", "Alt+A"}}) {
        const QString caption = Find<QPushButton>(form.Form, button.name)->text();
        EXPECT_EQ(readAs(caption), button.text) << button.name;
        ASSERT_EQ(keyOf(caption), button.key) << button.name;
        // Emptied before each press, so that the comparison with a single name also fails when a
        // second control answers the same key.
        pressed.clear();
        QTest::keySequence(top, QKeySequence::fromString(QString::fromLatin1(button.key)));
        // The key shows the button pressed for a moment, then clicks it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pressed.empty(); }, 2000)) << button.key;
        EXPECT_EQ(pressed, Names{button.name}) << button.key;
    }

    struct Menu {
        const char* name;
        const char* text;
        const char* key;
        std::vector<Keyed> items;
    };
    const Menu menus[] = {{"mnuFile",
                           "File",
                           "Alt+F",
                           {{"mnuStart", "Start", "S"},
                            {"mnuRestore", "Restore from backup", "R"},
                            {"mnuExit", "Exit", "E"}}},
                          {"mnuView",
                           "View",
                           "Alt+V",
                           {{"mnuRefresh", "Refresh", "R"}, {"mnuPreview", "Preview", "P"}}},
                          {"mnuHelp", "Help", "Alt+H", {{"mnuAbout", "About", "A"}}}};
    for (const Menu& menu : menus) {
        auto* shown = Find<QMenu>(form.Form, menu.name);
        EXPECT_EQ(readAs(shown->title()), menu.text);
        ASSERT_EQ(keyOf(shown->title()), menu.key) << menu.name;
        // Collected in the order shown and compared as a whole, so a missing, added or moved item
        // fails. A separator would fail too, as it adds an empty text.
        Names items;
        for (const QAction* action : shown->actions()) {
            items.push_back(readAs(action->text()));
        }
        Names designed;
        for (const Keyed& item : menu.items) {
            designed.emplace_back(item.text);
        }
        EXPECT_EQ(items, designed) << menu.name;
        for (const Keyed& item : menu.items) {
            pressed.clear();
            // Picking an item closes the menu, so it is opened anew for each one. Both File and
            // View have an item on R; it is the open menu that decides which of them is meant.
            QTest::keySequence(top, QKeySequence::fromString(QString::fromLatin1(menu.key)));
            QWidget* open = QApplication::activePopupWidget();
            ASSERT_EQ(open, shown) << menu.key << " does not open " << menu.name;
            QTest::keyClicks(open, QString::fromLatin1(item.key));
            EXPECT_EQ(pressed, Names{item.name}) << menu.key << ", " << item.key;
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        }
    }
}

// The buttons' captions are bold and, at 9.75 points, larger than the text of the options.
TEST_F(MainWindow, TheButtonsSpeakInBoldAndLarger) {
    // QFontInfo describes the font actually used for drawing, while QFont would just repeat what
    // was asked for.
    const QFontInfo options(Find(form.Form, "chkSkip")->font());
    EXPECT_FALSE(options.bold());
    for (const char* name : {"cmdStart", "cmdExit", "cmdAbout"}) {
        const QFontInfo font(Find(form.Form, name)->font());
        EXPECT_TRUE(font.bold()) << name;
        // The tolerance accepts 9.5 to 10 points. At 96 dots per inch 9.75 points are exactly 13
        // pixels (9.75 x 96 / 72), so a font rounded to whole pixels still matches there.
        EXPECT_NEAR(font.pointSizeF(), 9.75, 0.25) << name;
        EXPECT_GT(font.pixelSize(), options.pixelSize()) << name;
    }
}

// Before any settings are read both options are off: their boxes clear, their fields showing
// 0, taking no typing and coloured like a button. Turned on, a field takes nine digits at most.
TEST_F(MainWindow, TheOptionsStartOffAndTheirFieldsTakeNineDigits) {
    const QColor buttonFace = QApplication::palette().color(QPalette::Active, QPalette::Button);
    for (const auto& [box, field] : {std::pair{"chkSkip", "txtStart"}, {"chkCrop", "txtLength"}}) {
        EXPECT_EQ(Find<QCheckBox>(form.Form, box)->checkState(), Qt::Unchecked) << box;
        auto* edit = Find<QLineEdit>(form.Form, field);
        EXPECT_EQ(edit->text(), "0") << field;
        EXPECT_TRUE(edit->isReadOnly()) << field;
        EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Base), buttonFace) << field;

        // Clicks near the left edge, on the box itself. The default spot is the middle of the
        // widget, which may lie beyond the caption, where a check box does not react.
        QTest::mouseClick(Find(form.Form, box), Qt::LeftButton, {}, QPoint(6, 8));
        EXPECT_FALSE(edit->isReadOnly()) << field;
        edit->setFocus();
        // Selects the value the option brought back, so that the typing replaces it; without this
        // the digits would be added to 1024.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "12345678901");
        // Eleven digits were typed and the last two refused.
        EXPECT_EQ(edit->text(), "123456789") << field;
    }
    EXPECT_EQ(form.txtStart.Text(), "123456789");
    EXPECT_EQ(form.txtLength.Text(), "123456789");
}

// Uses a bare form, because the fixture calls UpdateStartEnabled, after which the button and the
// menu item share one state and the designed difference is gone.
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
    // The name is noted before Tab is pressed, so the list starts with the first focus, and the
    // ninth Tab is the one that wraps round to File1 again.
    for (int i = 0; i < 9; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        visited.push_back(focused->objectName().toStdString());
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    // Both fields are locked here yet still take the focus, as read-only fields do. Start is
    // missing because neither option is on.
    EXPECT_EQ(visited, (Names{"File1", "Dir1", "Drive1", "cmdExit", "cmdAbout", "chkCrop",
                              "txtLength", "chkSkip", "txtStart"}));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "File1");
}

// While an option is off its field shows 0 and the typed text waits in the field's Tag. Turning it
// on brings the text back, so 512 goes to the Tag and returns. Before anything is typed, 1024 and
// 8192 are what comes up.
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
    // A menu item is a QAction and not a QWidget, so it is looked up as a plain QObject and then
    // cast.
    auto* menuStart = qobject_cast<QAction*>(Find<QObject>(form.Form, "mnuStart"));
    auto* cmdStart = Find(form.Form, "cmdStart");
    // Returns one state for both after checking that the button and the menu item agree.
    const auto both = [&] {
        EXPECT_EQ(cmdStart->isEnabled(), menuStart->isEnabled());
        return cmdStart->isEnabled();
    };
    EXPECT_FALSE(both());
    form.chkSkip.SetValue(1);
    EXPECT_TRUE(both());
    // Turned on before the other goes off, so one option is on throughout and Start must stay
    // enabled.
    form.chkCrop.SetValue(1);
    form.chkSkip.SetValue(0);
    EXPECT_TRUE(both());
    form.chkCrop.SetValue(0);
    EXPECT_FALSE(both());
    // Grey enables Start although the option's field treats it as off.
    form.chkCrop.SetValue(2);
    EXPECT_TRUE(both());
    // Cleared first, so that the click below starts from an empty box and must give 1.
    form.chkCrop.SetValue(0);
    QTest::mouseClick(Find(form.Form, "chkCrop"), Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_EQ(form.chkCrop.Value(), 1);
    EXPECT_TRUE(both());
}

TEST_F(MainWindow, EnteringASubfolderShowsItInAllThreeViews) {
    Activate("sub");
    ExpectViewsOn(folder.Path() + "/sub");
    EXPECT_EQ(Entries(form.File1), Names{"inner"});
    // Goes back up by the temporary folder's own name, which is the label of its item in the tree.
    Activate(std::filesystem::path(folder.Path()).filename().c_str());
    ExpectViewsOn(folder.Path());
}

TEST_F(MainWindow, AFolderThatCannotBeEnteredIsOfferedForRetryAndCancelStaysPut) {
    // Makes the step of changing folder fail as if permission were denied; the user is shown this
    // as error 70.
    platform::faults::FailAt(platform::faults::Step::ChangeFolder, EACCES);
    dialogs.Answer(PromptAnswer::Cancel);
    Activate("sub");
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 70");
    EXPECT_EQ(dialogs.Shown()[0].buttons, platform::DialogButtons::RetryCancel);
    ExpectViewsOn(folder.Path());
    // The check above compares the list with the disk; this one pins the names, so that two
    // equally wrong lists cannot pass.
    EXPECT_EQ(Entries(form.File1), (Names{"one", "two"}));
}

TEST_F(MainWindow, RetryEntersTheFolderOnceItCanBeEntered) {
    // The fault strikes once: the first attempt raises the dialog and the retry succeeds, hence a
    // single dialog and the views on the subfolder.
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
    // Counts the rounds. In round 1 the list holds "one" and "two", made + 1 = 2 entries, until
    // the refresh brings in "new1" for made + 2 = 3; in round 3 it goes from 4 to 5.
    int made = 0;
    for (const auto& ask : asks) {
        const std::string name = "new" + std::to_string(++made);
        WriteBytes(name, "x");
        std::filesystem::create_directory("folder" + std::to_string(made));
        // Taken before asking, to prove that the list does not pick up the new file by itself.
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
    // Here the fault hits finding out the current folder, not changing it, so the refresh itself
    // fails and shows error 57. After Retry the file written before it must be listed.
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
    // The drive list has one child, its drop-down list, and the drives are the children of that.
    ASSERT_EQ(drive->childCount(), 1);
    EXPECT_EQ(drive->child(0)->childCount(), Find<QComboBox>(form.Form, "Drive1")->count());
    EXPECT_EQ(Find<QTreeWidget>(form.Form, "Dir1")->headerItem()->text(0), "Folders");
}

// A locked field is read-only to a screen reader, and an unlocked one editable: it may then be
// changed through the reader too, and reads as the field shows.
TEST_F(MainWindow, ScreenReadersHearWhetherAFieldTakesTyping) {
    // Fetched once and kept while the option is switched, so the same interface has to report the
    // field's new state each time it is asked.
    QAccessibleInterface* field =
        QAccessible::queryAccessibleInterface(Find(form.Form, "txtStart"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->role(), QAccessible::EditableText);
    EXPECT_TRUE(field->state().readOnly);
    EXPECT_FALSE(field->state().editable);
    // While the field is locked a reader is given no way to edit it, though it can still read the
    // text.
    EXPECT_EQ(field->editableTextInterface(), nullptr);
    ASSERT_NE(field->textInterface(), nullptr);
    EXPECT_EQ(field->textInterface()->text(0, field->textInterface()->characterCount()), "0");

    form.chkSkip.SetValue(1);
    EXPECT_FALSE(field->state().readOnly);
    EXPECT_TRUE(field->state().editable);
    EXPECT_EQ(field->text(QAccessible::Value), "1024");
    ASSERT_NE(field->editableTextInterface(), nullptr);
    // The end offset is exclusive: characters 1 to 3 of "1024" are replaced, which leaves "1"
    // followed by "5".
    field->editableTextInterface()->replaceText(1, 4, "5");
    EXPECT_EQ(form.txtStart.Text(), "15");
    EXPECT_EQ(field->textInterface()->text(0, 2), "15");
}

// Adds a second drive, which is really a folder inside the temporary one. The base constructor has
// already shown the window, so the drive list must be refreshed after the override to contain it.
class MainWindowDrives : public MainWindow {
protected:
    MainWindowDrives() {
        std::filesystem::create_directories("stick/photos");
        stick = folder.Path() + "/stick";
        platform::OverrideDrives({stick});
        form.Drive1.Refresh();
    }
    // One press of Down moves to the next entry, so this counts on the window starting on "/" with
    // the stick listed right after it.
    void PickStick() { Key("Drive1", Qt::Key_Down); }

    std::string stick;
};

TEST_F(MainWindowDrives, PickingADriveEntersItsRoot) {
    PickStick();
    ExpectViewsOn(stick);
    // The check above compares the drive with what DriveOf gives, which would also hold if both
    // said "/". This asks for the stick itself.
    EXPECT_EQ(form.Drive1.Drive(), stick);
}

TEST_F(MainWindowDrives, ADriveWithNoMediumIsOfferedForRetryAndCancelLeavesTheViewsAsTheyWere) {
    platform::faults::FailAt(platform::faults::Step::ChangeFolder, ENOMEDIUM);
    dialogs.Answer(PromptAnswer::Cancel);
    PickStick();
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 71");
    EXPECT_EQ(form.Drive1.Drive(), "/");
    // The key press has already moved the box to the stick by the time the folder change fails, so
    // Cancel has to move the visible selection back as well as the form's own value.
    EXPECT_EQ(Find<QComboBox>(form.Form, "Drive1")->currentText(), "/");
    ExpectViewsOn(folder.Path());
}

TEST_F(MainWindowDrives, AVolumeThatHasGoneAwayIsNotReady) {
    // A real failure and not a one-time fault, so the retry fails too. That is why two answers are
    // queued and two dialogs expected.
    std::filesystem::remove_all(stick);
    dialogs.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Cancel);
    PickStick();
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[1].title, "Error# 71");
    EXPECT_EQ(dialogs.Shown()[1].text, "Disk not ready");
    ExpectViewsOn(folder.Path());
}

// With both options off Return must do nothing, in the list as in a locked field. Once an option
// is on, the same key reaches Start, and the dialog proves it: no file was selected in this test.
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

// The window is shown again after each way out, as unloading hides it. Counting up by exactly one
// also catches a way out that unloads twice.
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
    // Index 1 is "two", the second name in the list. Skipping 4 bytes turns "abcdefghij" into
    // "efghij", and "one" must stay whole.
    form.File1.SetSelected(1, true);
    // Moves the current folder behind the window's back. The results are therefore read by full
    // path, and the log has to appear in the folder shown and not in "sub".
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
    // Start first changes to the folder shown, and that is the step made to fail. After Cancel
    // neither the selected file may have changed nor a log have been written.
    platform::faults::FailAt(platform::faults::Step::ChangeFolder, EACCES);
    dialogs.Answer(PromptAnswer::Cancel);
    form.cmdStart_Click();
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 70");
    EXPECT_EQ(ReadBytes("one"), "0123456789");
    EXPECT_FALSE(Exists("pelbo.log"));
}

}  // namespace
