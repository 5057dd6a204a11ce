/*
 * Drives the check box, text field, button and menu items through both sides: the tests set state
 * by the program's own calls, send mouse and key events to the Qt widgets underneath, then compare
 * what each side reports. The Qt objects are looked up by the name given to the control when it
 * was made. Tests on the fixture share one shown window per test and a list of click values, while
 * the button and menu tests build their own window. Clipboard and application palette are shared
 * by the whole process, so they outlast a single test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/window.h"
#include "support/errors.h"
#include "support/find_widget.h"

namespace {

using testing_support::ErrorOf;
using testing_support::Find;

class Controls : public ::testing::Test {
protected:
    // Qt gives a widget the keyboard focus only while its window is active, so the window is shown
    // and activated here, before a test calls setFocus.
    Controls() {
        window.SetClientSize(6000, 3000);
        box.Move(120, 120, 2000, 255);
        field.Move(120, 600, 1500, 285);
        // Reads the value from inside the handler, so the tests also prove that the new value is
        // in place before the click runs.
        box.OnClick = [this] { clickValues.push_back(box.Value()); };
        window.Show();
        QApplication::setActiveWindow(Find(window, "frmTest"));
    }
    // Runs after each fixture test, so a failure kept from a handler makes that test fail instead
    // of passing unnoticed.
    ~Controls() override { EXPECT_EQ(platform::TakeHandlerFailure(), nullptr); }

    // Must stay above the controls: members are built in order and destroyed in reverse, so the
    // window exists before them and outlives them.
    platform::Window window{"frmTest"};
    platform::CheckBox box{window, "chkTest"};
    platform::TextField field{window, "txtTest"};
    std::vector<int> clickValues;
};

// Five calls give three clicks: the repeated 1 and the repeated 0 change nothing and stay silent.
// The refused 3 leaves the value at 0.
TEST_F(Controls, SettingACheckBoxToAnotherValueRunsItsClickOnce) {
    box.SetValue(1);
    box.SetValue(1);
    box.SetValue(2);
    box.SetValue(0);
    box.SetValue(0);
    EXPECT_EQ(clickValues, (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(ErrorOf([&] { box.SetValue(3); }), platform::err::InvalidPropertyValue);
    EXPECT_EQ(box.Value(), 0);
}

// The values run 1, 0 by mouse, 2 by the program, then 1 by mouse, so a user's click never brings
// back grey here.
TEST_F(Controls, AUserClickSwitchesBetweenClearAndCheckedAndGreyGoesToChecked) {
    box.SetCaption("Skip bytes before number");
    auto* widget = Find<QCheckBox>(window, "chkTest");
    const QPoint onTheBox(6, widget->height() / 2);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, onTheBox);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, onTheBox);
    box.SetValue(2);
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, onTheBox);
    EXPECT_EQ(clickValues, (std::vector<int>{1, 0, 2, 1}));
}

// Of 14 typed digits the first 9 stay, yet SetText stores all 23 characters under the same limit.
TEST_F(Controls, TypingStopsAtTheLengthLimitButTheProgramMaySetAnyText) {
    field.SetMaxLength(9);
    auto* widget = Find<QLineEdit>(window, "txtTest");
    widget->setFocus();
    QTest::keyClicks(widget, "12345678901234");
    EXPECT_EQ(field.Text(), "123456789");
    field.SetText("a text longer than nine");
    EXPECT_EQ(field.Text(), "a text longer than nine");
    EXPECT_EQ(ErrorOf([&] { field.SetMaxLength(-1); }), platform::err::InvalidPropertyValue);
}

TEST_F(Controls, ALockedFieldTakesNoTyping) {
    field.SetText("0");
    field.SetLocked(true);
    auto* widget = Find<QLineEdit>(window, "txtTest");
    widget->setFocus();
    QTest::keyClicks(widget, "512");
    EXPECT_EQ(field.Text(), "0");
    field.SetLocked(false);
    // Selecting the old "0" makes the typing replace it; otherwise the digits would be added to
    // it.
    widget->selectAll();
    QTest::keyClicks(widget, "512");
    EXPECT_EQ(field.Text(), "512");
    EXPECT_FALSE(field.Locked());
}

TEST_F(Controls, BackgroundColourCodesAreKeptAndShown) {
    auto* widget = Find<QLineEdit>(window, "txtTest");
    field.SetBackColor(platform::colour::ButtonFace);
    EXPECT_EQ(field.BackColor(), static_cast<std::int32_t>(0x8000000Fu));
    EXPECT_EQ(widget->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Button));
    field.SetBackColor(platform::colour::WindowBackground);
    // The same bits as 0x80000005, read as a signed 32-bit number.
    EXPECT_EQ(field.BackColor(), -2147483643);
    EXPECT_EQ(widget->palette().color(QPalette::Base),
              QApplication::palette().color(QPalette::Base));
    field.SetBackColor(0x0000FF);  // red, as 0x00BBGGRR
    EXPECT_EQ(widget->palette().color(QPalette::Base), QColor(255, 0, 0));

    // Neither an unknown system colour code nor a plain number above 0xFFFFFF is accepted, and the
    // red set before must survive both refusals.
    EXPECT_EQ(ErrorOf([&] { field.SetBackColor(static_cast<std::int32_t>(0x800000FFu)); }),
              platform::err::InvalidPropertyValue);
    EXPECT_EQ(ErrorOf([&] { field.SetBackColor(0x01000000); }),
              platform::err::InvalidPropertyValue);
    EXPECT_EQ(field.BackColor(), 0x0000FF);
}

// A text copied from a table or a terminal often ends with a line break; a field keeps one
// line, which the settings file can hold.
TEST_F(Controls, APastedTextLosesItsLineBreaksAndTypingEnterAddsNone) {
    field.SetMaxLength(9);
    auto* widget = Find<QLineEdit>(window, "txtTest");
    widget->setFocus();
    QApplication::clipboard()->setText(QStringLiteral("12\r\n34\n"));
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.Text(), "1234");
    QTest::keyClick(widget, Qt::Key_Return);
    QTest::keyClicks(widget, "5");
    EXPECT_EQ(field.Text(), "12345");
    // Without its break this is 8 digits, and 5 + 8 = 13 exceeds the limit of 9.
    QApplication::clipboard()->setText(QStringLiteral("6789\n0123"));
    QTest::keyClick(widget, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.Text(), "12345") << "a paste that would pass the limit is refused whole";
}

// The locked look comes from the palette in use, also after the desktop's palette changes:
// the face colour behind the field and the colour of text that cannot be changed.
TEST_F(Controls, ALockedFieldReadsAsLockedInALightAndADarkPalette) {
    auto* widget = Find<QLineEdit>(window, "txtTest");
    const QPalette light = QApplication::palette();
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, Qt::white);
    // Differs from the white of normal text, so the check can tell locked text from unlocked.
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    field.SetLocked(true);
    field.SetBackColor(platform::colour::ButtonFace);
    for (const QPalette& palette : {light, dark}) {
        // The field's colours are not set again inside the loop, so it has to follow the palette
        // change by itself.
        QApplication::setPalette(palette);
        EXPECT_EQ(widget->palette().color(QPalette::Base), palette.color(QPalette::Button));
        EXPECT_EQ(widget->palette().color(QPalette::Text),
                  palette.color(QPalette::Disabled, QPalette::Text));
    }
    field.SetLocked(false);
    field.SetBackColor(platform::colour::WindowBackground);
    // The loop ended on the dark palette, so unlocking must bring back dark's colours.
    EXPECT_EQ(widget->palette().color(QPalette::Base), dark.color(QPalette::Base));
    EXPECT_EQ(widget->palette().color(QPalette::Text), dark.color(QPalette::Text));
    // The palette belongs to the application, so leaving the dark one would carry over into later
    // tests.
    QApplication::setPalette(light);
    EXPECT_EQ(widget->palette().color(QPalette::Base), light.color(QPalette::Base));
}

TEST_F(Controls, TheTagIsAFreeStringKeptWithTheField) {
    field.SetTag("1024");
    field.SetText("0");
    EXPECT_EQ(field.Tag(), "1024");
    EXPECT_EQ(field.Text(), "0");
}

// The second click falls on a disabled button, so the count stays at 1. The caption keeps its "&"
// mnemonic mark when read back.
TEST(Buttons, AClickRunsTheHandlerOnlyWhileEnabled) {
    platform::Window window("frmTest");
    platform::Button button(window, "cmdTest");
    button.SetCaption("&Start");
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    window.Show();
    auto* widget = Find<QPushButton>(window, "cmdTest");
    QTest::mouseClick(widget, Qt::LeftButton);
    button.SetEnabled(false);
    QTest::mouseClick(widget, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button.Caption(), "&Start");
}

TEST(Menus, ItemsHaveCaptionsEnabledFlagsAndClicks) {
    platform::Window window("frmTest");
    platform::MenuItem file(window, "mnuFile");
    platform::MenuItem start(file, "mnuStart");
    file.SetCaption("&File");
    start.SetCaption("&Start");
    int clicks = 0;
    start.OnClick = [&] { ++clicks; };
    // A QAction is a QObject but no widget, so it is looked up as the base type and then cast. The
    // assertion ends the test before a null pointer could be used.
    auto* action = Find<QObject>(window, "mnuStart");
    ASSERT_NE(qobject_cast<QAction*>(action), nullptr);
    qobject_cast<QAction*>(action)->trigger();
    // Qt ignores trigger() on a disabled action, so the second call adds no click.
    start.SetEnabled(false);
    qobject_cast<QAction*>(action)->trigger();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(start.Enabled());
    EXPECT_EQ(start.Caption(), "&Start");
    EXPECT_EQ(file.Caption(), "&File");
}

}  // namespace
