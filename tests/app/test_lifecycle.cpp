#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "app/lifecycle.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/test_window_support.h"
#include "prompt/prompt.h"
#include "support/dialogs.h"
#include "support/temp_folder.h"
#include "ui/frm_main.h"

namespace {

using platform::PromptAnswer;
using testing_support::Find;
using testing_support::ProgramEnded;

// The program started in a folder of its own; the end of the program is caught.
class Program : public ::testing::Test {
protected:
    Program() {
        testing_support::WriteBytes("file", "bytes");
        Code::Main();
        QApplication::setActiveWindow(Find(Form(), "frmMain"));
    }
    ~Program() override {
        Code::DestroyWindows();
        EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
    }

    static platform::Window& Form() { return Code::MainForm().Form; }

    // What a user's action in the window left behind: the end of the program, if it came.
    static bool Ended() {
        const auto failure = platform::TakeHandlerFailure();
        if (failure == nullptr) {
            return false;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const ProgramEnded&) {
            return true;
        }
    }

    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;
    testing_support::CatchProgramEnd catchEnd;
};

TEST_F(Program, StartsWithTheWindowOnTheCurrentFolderAndStartDisabled) {
    frmMain& form = Code::MainForm();
    EXPECT_TRUE(form.Form.Visible());
    EXPECT_EQ(form.Dir1.Path(), folder.Path());
    ASSERT_EQ(form.File1.ListCount(), 1);
    EXPECT_EQ(form.File1.List(0), "file");
    EXPECT_FALSE(form.cmdStart.Enabled());
    EXPECT_FALSE(form.mnuStart.Enabled());
}

TEST_F(Program, TheExitButtonEndsTheProgram) {
    QTest::mouseClick(Find(Form(), "cmdExit"), Qt::LeftButton);
    EXPECT_TRUE(Ended());
}

TEST_F(Program, FileExitEndsTheProgram) {
    qobject_cast<QAction*>(Find<QObject>(Form(), "mnuExit"))->trigger();
    EXPECT_TRUE(Ended());
}

TEST_F(Program, EscapeEndsTheProgram) {
    QWidget* list = Find(Form(), "File1");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_TRUE(Ended());
}

TEST_F(Program, TheCloseBoxEndsTheProgram) {
    Find(Form(), "frmMain")->close();
    EXPECT_TRUE(Ended());
}

TEST_F(Program, YesInTheUnexpectedErrorDialogEndsTheProgramThroughTheUnload) {
    dialogs.Answer(PromptAnswer::Yes);
    EXPECT_THROW(Code::ErrorPrompt(platform::err::TypeMismatch), ProgramEnded);
}

TEST_F(Program, AFailureNoHandlerTookIsShownToTheUser) {
    dialogs.Answer(PromptAnswer::Cancel);
    platform::RunHandler([] { platform::Raise(platform::err::DiskNotReady); });
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 71");
    EXPECT_TRUE(Form().Visible());
}

}  // namespace
