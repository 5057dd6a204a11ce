/*
 * Drives the real message boxes and checks the answer they return, how they look, and how they
 * stack with the progress window. ShowAndAnswer() is the common path: it starts a timer, calls
 * ShowMessage(), and the timer finds the open box, copies its properties into a ShownBox and runs
 * the answer built by Click() or Press(). The fixtures clear the dialog responder first, since it
 * is shared by the process and would otherwise answer in place of a box.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "platform/dialogs.h"
#include "platform/progress.h"

// The real message boxes, with no responder installed: each is shown offscreen and answered
// as a user would, by a click on a button or a key.

namespace {

using platform::DialogButtons;
using platform::DialogIcon;
using platform::PromptAnswer;

// Copied while the box is open, because the tests look at these values only after ShowMessage()
// has returned.
struct ShownBox {
    QString title;
    QString text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    int width = 0;
};

// Shows a message box and, once it is up, records it and runs `answer` on it.
PromptAnswer ShowAndAnswer(const std::string& text, const std::string& title, DialogButtons buttons,
                           DialogIcon icon, const std::function<void(QMessageBox&)>& answer,
                           ShownBox& shown) {
    // ShowMessage() does not return until the box is answered, so the answer has to come from
    // inside the box's own event loop. A timer started beforehand fires there.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Ticks may come before the box is up, or while another kind of modal window is the active
        // one; the timer then simply tries again 5 ms later.
        if (box == nullptr || !box->isVisible()) {
            return;
        }
        // Stopped before the answer runs: an answer may process events itself, as the one in
        // WhileAMessageBoxWaits does with qWait(), and a further tick would then answer the same
        // box a second time.
        poll.stop();
        shown = {box->windowTitle(),     box->text(), box->textFormat(), box->icon(),
                 box->standardButtons(), box->width()};
        answer(*box);
        // A click or key is handled at once: a box still open did not take the answer.
        if (box->isVisible()) {
            ADD_FAILURE() << "the box stayed open";
            // Closes the box by force so that ShowMessage() returns and the test fails instead of
            // hanging.
            box->done(0);
        }
    });
    poll.start();
    return platform::ShowMessage(text, title, buttons, icon);
}

// If the box lacks the button, nothing is clicked; ShowAndAnswer() then finds the box still open
// and reports it.
std::function<void(QMessageBox&)> Click(QMessageBox::StandardButton which) {
    return [which](QMessageBox& box) {
        if (QAbstractButton* button = box.button(which)) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };
}

std::function<void(QMessageBox&)> Press(Qt::Key key) {
    return [key](QMessageBox& box) { QTest::keyClick(&box, key); };
}

struct AnswerCase {
    const char* name;
    DialogButtons buttons;
    std::function<void(QMessageBox&)> answer;
    PromptAnswer expected;
};

class RealMessageBox : public ::testing::TestWithParam<AnswerCase> {
protected:
    void SetUp() override { platform::SetDialogResponder({}); }
};

TEST_P(RealMessageBox, ReturnsTheAnswerOfTheButtonPressed) {
    const auto& c = GetParam();
    ShownBox shown;
    EXPECT_EQ(ShowAndAnswer("text", "title", c.buttons, DialogIcon::None, c.answer, shown),
              c.expected);
}

// Enter takes the default button and Escape the declining one. YesNo and YesNoDefaultNo differ
// only under Enter, which gives Yes for the first and No for the second. A box with Ok alone
// answers Ok to Escape too.
INSTANTIATE_TEST_SUITE_P(
    Buttons, RealMessageBox,
    ::testing::Values(
        AnswerCase{"OkClicked", DialogButtons::Ok, Click(QMessageBox::Ok), PromptAnswer::Ok},
        AnswerCase{"OkEscape", DialogButtons::Ok, Press(Qt::Key_Escape), PromptAnswer::Ok},
        AnswerCase{"OkEnter", DialogButtons::Ok, Press(Qt::Key_Return), PromptAnswer::Ok},
        AnswerCase{"RetryClicked", DialogButtons::RetryCancel, Click(QMessageBox::Retry),
                   PromptAnswer::Retry},
        AnswerCase{"CancelClicked", DialogButtons::RetryCancel, Click(QMessageBox::Cancel),
                   PromptAnswer::Cancel},
        AnswerCase{"RetryCancelEscape", DialogButtons::RetryCancel, Press(Qt::Key_Escape),
                   PromptAnswer::Cancel},
        AnswerCase{"RetryCancelEnter", DialogButtons::RetryCancel, Press(Qt::Key_Return),
                   PromptAnswer::Retry},
        AnswerCase{"YesClicked", DialogButtons::YesNo, Click(QMessageBox::Yes), PromptAnswer::Yes},
        AnswerCase{"NoClicked", DialogButtons::YesNo, Click(QMessageBox::No), PromptAnswer::No},
        AnswerCase{"YesNoEscape", DialogButtons::YesNo, Press(Qt::Key_Escape), PromptAnswer::No},
        AnswerCase{"YesNoEnter", DialogButtons::YesNo, Press(Qt::Key_Return), PromptAnswer::Yes},
        AnswerCase{"DefaultNoYesClicked", DialogButtons::YesNoDefaultNo, Click(QMessageBox::Yes),
                   PromptAnswer::Yes},
        AnswerCase{"DefaultNoEnter", DialogButtons::YesNoDefaultNo, Press(Qt::Key_Return),
                   PromptAnswer::No},
        AnswerCase{"DefaultNoEscape", DialogButtons::YesNoDefaultNo, Press(Qt::Key_Escape),
                   PromptAnswer::No}),
    [](const auto& test) { return std::string(test.param.name); });

struct LookCase {
    const char* name;
    DialogButtons buttons;
    DialogIcon icon;
    QMessageBox::StandardButtons shownButtons;
    QMessageBox::Icon shownIcon;
};

class RealMessageBoxLook : public ::testing::TestWithParam<LookCase> {
protected:
    void SetUp() override { platform::SetDialogResponder({}); }
};

// The text carries markup and a CR LF to show that both reach the box unchanged and that the tags
// are displayed as characters. Escape closes each kind of box in the table, so one answer serves
// them all.
TEST_P(RealMessageBoxLook, ShowsItsTitleTextButtonsAndIcon) {
    const auto& c = GetParam();
    ShownBox shown;
    ShowAndAnswer("Line one\r\n<b>not bold</b>", "Error# 53", c.buttons, c.icon,
                  Press(Qt::Key_Escape), shown);
    EXPECT_EQ(shown.title, "Error# 53");
    EXPECT_EQ(shown.text, "Line one\r\n<b>not bold</b>");
    EXPECT_EQ(shown.format, Qt::PlainText);
    EXPECT_EQ(shown.buttons, c.shownButtons);
    EXPECT_EQ(shown.icon, c.shownIcon);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RealMessageBoxLook,
    ::testing::Values(LookCase{"Ok", DialogButtons::Ok, DialogIcon::None, QMessageBox::Ok,
                               QMessageBox::NoIcon},
                      LookCase{"RetryCancel", DialogButtons::RetryCancel, DialogIcon::Critical,
                               QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Critical},
                      LookCase{"YesNo", DialogButtons::YesNo, DialogIcon::Critical,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Critical}),
    [](const auto& test) { return std::string(test.param.name); });

// "Done" is shorter than its title: the box is wide enough that a window manager shows the
// title beside its own icon and buttons rather than cutting it off.
TEST(RealMessageBoxWidth, LeavesTheTitleBarRoomForTheTitle) {
    platform::SetDialogResponder({});
    ShownBox shown;
    ShowAndAnswer("Done", "Done!", DialogButtons::Ok, DialogIcon::None, Press(Qt::Key_Return),
                  shown);
    // The title is measured in a bold font, as the wider case, with 100 pixels added for what else
    // the title bar holds.
    QFont bold = QApplication::font("QMessageBox");
    bold.setBold(true);
    EXPECT_GE(shown.width, QFontMetrics(bold).horizontalAdvance("Done!") + 100);
}

}  // namespace

namespace {

// A message box while a run's progress window is up, or due to come up while the box waits:
// the progress window is up first, and the box opens over it, owned by it, so that it never
// comes up later on top of the box.
struct UnderCase {
    // With a delay of 0 the window is up after the test's first wait of 50 ms; with 200 it is not,
    // and comes due while the box is open.
    const char* name;
    int showDelayMs;
    bool upBefore;
};

class ProgressUnderTheBox : public ::testing::TestWithParam<UnderCase> {
protected:
    void SetUp() override { platform::SetDialogResponder({}); }
    // The delay is static and outlives the test, so it is set back to 500 ms for the tests that
    // follow.
    void TearDown() override {
        platform::ProgressWindow::SetShowDelay(std::chrono::milliseconds(500));
    }
};

TEST_P(ProgressUnderTheBox, WhileAMessageBoxWaits) {
    const auto& c = GetParam();
    // Set before the window is made and its first file started, so that the delay already holds
    // for this run.
    platform::ProgressWindow::SetShowDelay(std::chrono::milliseconds(c.showDelayMs));
    platform::ProgressWindow progress("Pelbo");
    progress.StartFile(1, 2, "a");
    QTest::qWait(50);
    QProgressDialog* dialog = nullptr;
    // The progress dialog is looked up among the application's top-level widgets, where it is
    // found even while still hidden.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<QProgressDialog*>(top)) {
            dialog = found;
        }
    }
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->isVisible(), c.upBefore);
    bool upWhileAsked = false;
    QWidget* owner = nullptr;
    ShownBox shown;
    const auto answer = [&](QMessageBox& box) {
        // For the delayed case this waits 200 + 300 = 500 ms with the box open, well past the 200
        // ms at which the window is due. Visibility and owner are read before the click, since the
        // box is gone afterwards.
        QTest::qWait(c.showDelayMs + 300);  // past the moment the window was due
        upWhileAsked = dialog->isVisible();
        owner = box.parentWidget();
        Click(QMessageBox::Yes)(box);
    };
    EXPECT_EQ(ShowAndAnswer("Trim it again?", "Trim again", DialogButtons::YesNoDefaultNo,
                            DialogIcon::None, answer, shown),
              PromptAnswer::Yes);
    EXPECT_TRUE(upWhileAsked) << "the progress window was not up under the box";
    // Only the pointers are compared. The dialog is still alive here because `progress` lasts
    // until the end of the test.
    EXPECT_EQ(owner, dialog) << "the box does not belong to the progress window";
}

INSTANTIATE_TEST_SUITE_P(Table, ProgressUnderTheBox,
                         ::testing::Values(UnderCase{"AlreadyUp", 0, true},
                                           UnderCase{"DueWhileTheBoxWaits", 200, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
