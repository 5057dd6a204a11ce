/*
 * Runs the whole program inside the test process and checks how it starts, how it ends and what it
 * carries over to the next start. The fixture starts it in a temporary folder, with the dialogs'
 * answers scripted and the end of the program turned into a ProgramEnded exception. An end that
 * comes from a user's action is thrown inside a handler, kept by the platform layer and fetched by
 * Ended; one that comes from a direct call reaches the test itself. The settings file pelbo.ini,
 * in the same folder, is the evidence that the shut-down ran and the means by which a restart
 * finds the earlier state.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/lifecycle.h"
#include "platform/current_folder.h"
#include "platform/end_requests.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/faults.h"
#include "platform/program.h"
#include "prompt/prompt.h"
#include "settings/settings_lines.h"
#include "support/dialogs.h"
#include "support/find_widget.h"
#include "support/screen.h"
#include "support/temp_folder.h"
#include "ui/frm_about.h"
#include "ui/frm_main.h"

namespace {

namespace ini = Code::ini;
using platform::PromptAnswer;
using testing_support::Find;
using testing_support::ProgramEnded;

// The program started in a folder of its own; the end of the program is caught.
class Program : public ::testing::Test {
protected:
    // The folder is set and the file written before the start, because the program looks for its
    // settings and lists the folder while it starts.
    Program() {
        platform::OverrideProgramFolder(folder.Path());
        testing_support::WriteBytes("file", "bytes");
        Start();
    }
    // The About position, the program folder and the faults outlive the windows, so they are reset
    // for the next test. A handler failure still waiting here fails the test: a test that ends the
    // program from a handler has to fetch that end with Ended.
    ~Program() override {
        Code::DestroyWindows();
        platform::OverrideProgramFolder({});
        platform::faults::Clear();
        Code::AboutTop = 0;
        Code::AboutLeft = 0;
        EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
    }

    // The places the tests give the windows are ones this screen holds whole.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testing_support::AssertTheOffscreenScreen()); }

    // Qt gives the keyboard focus to widgets of the active window, and several tests send keys, so
    // the main window is made active after each start.
    static void Start() {
        Code::Main();
        QApplication::setActiveWindow(Find(Form(), "frmMain"));
    }

    // Exit as the user does, then start the program again in this process, as a new run
    // would: the windows and the About position start afresh.
    void ExitAndRestart() {
        Exit();
        Code::DestroyWindows();
        // Cleared after the exit has saved them, so a position found after the restart can only
        // have come from the settings file.
        Code::AboutTop = 0;
        Code::AboutLeft = 0;
        Start();
    }

    // The assertion leaves just this function when it fails; the calling test goes on. The end is
    // fetched here, so a later call of Ended finds nothing.
    static void Exit() {
        QTest::mouseClick(Find(Form(), "cmdExit"), Qt::LeftButton);
        ASSERT_TRUE(Ended());
    }

    std::string Settings() const {
        return testing_support::ReadBytes(folder.Path() + "/pelbo.ini");
    }

    static platform::Window& Form() { return Code::MainForm().Form; }

    // What a user's action in the window left behind: the end of the program, if it came.
    static bool Ended() {
        // Fetching the failure also clears it, so a second call gives false. Rethrowing is the way
        // to learn its type: any exception other than ProgramEnded is not caught here and fails
        // the test that asked.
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

    // All three exist before the constructor's body starts the program, and they go in reverse
    // order after the destructor's body, the folder last.
    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;
    testing_support::CatchProgramEnd catchEnd;
};

// With no settings file both options are off, which is why the button and the menu item are
// disabled.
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
    // A menu entry is a QAction, which is no widget, so it is looked up as a QObject and triggered
    // directly instead of being clicked.
    qobject_cast<QAction*>(Find<QObject>(Form(), "mnuExit"))->trigger();
    EXPECT_TRUE(Ended());
}

TEST_F(Program, EscapeEndsTheProgram) {
    // The key goes to the file list, not to the Exit button, so this shows that Escape works while
    // another control has the focus.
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
    // Called outside a handler, so nothing keeps the exception and it arrives here directly.
    EXPECT_THROW(Code::ErrorPrompt(platform::err::TypeMismatch), ProgramEnded);
}

TEST_F(Program, AFailureNoHandlerTookIsShownToTheUser) {
    dialogs.Answer(PromptAnswer::Cancel);
    // Error 71 is one the prompt offers with a retry; Cancel gives the step up and the program
    // goes on, with no failure left behind for the destructor to find.
    platform::RunHandler([] { platform::Raise(platform::err::DiskNotReady); });
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 71");
    EXPECT_TRUE(Form().Visible());
}

// Whatever a handler throws reaches the user; what is no numbered error is the program's own
// fault, offered with the question whether to end.
struct EscapedFailure {
    const char* name;
    std::function<void()> handler;
    const char* expectedText;
};

// GoogleTest prints a failed case's parameter through this function; a std::function has no
// readable form, so the name stands for the whole case.
void PrintTo(const EscapedFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class FailuresLeavingAHandler : public Program,
                                public ::testing::WithParamInterface<EscapedFailure> {};

// The answer No keeps the program running, so the window must still be visible after each kind of
// failure.
TEST_P(FailuresLeavingAHandler, AreShownAsAnUnexpectedError) {
    dialogs.Answer(PromptAnswer::No);
    platform::RunHandler(GetParam().handler);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Unexpected Error");
    EXPECT_EQ(dialogs.Shown()[0].text, GetParam().expectedText);
    EXPECT_TRUE(Form().Visible());
}

// A numbered error keeps its number, 13. A bad_alloc becomes 7, out of memory. Another standard
// exception and a thrown int both become 51, and the text "bug" does not reach the dialog.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FailuresLeavingAHandler,
    ::testing::Values(
        EscapedFailure{"numbered", [] { platform::Raise(platform::err::TypeMismatch); },
                       "An unexpected error has occured.\r\nDo you wish to terminate this "
                       "application?\r\nError#: 13\r\nDescription:   Type mismatch"},
        EscapedFailure{"out_of_memory", [] { throw std::bad_alloc(); },
                       "An unexpected error has occured.\r\nDo you wish to terminate this "
                       "application?\r\nError#: 7\r\nDescription:   Out of memory"},
        EscapedFailure{"standard", [] { throw std::logic_error("bug"); },
                       "An unexpected error has occured.\r\nDo you wish to terminate this "
                       "application?\r\nError#: 51\r\nDescription:   Internal error"},
        EscapedFailure{"anything", [] { throw 42; },
                       "An unexpected error has occured.\r\nDo you wish to terminate this "
                       "application?\r\nError#: 51\r\nDescription:   Internal error"}),
    [](const auto& test) { return std::string(test.param.name); });

// Once the windows are destroyed, nothing that comes late reaches for them: a failure in a
// handler is kept, not offered, and a Yes to ending the program just ends it.
TEST_F(Program, OnceTheWindowsAreGoneLateFailuresAndEndsLeaveThemAlone) {
    Code::DestroyWindows();
    platform::RunHandler([] { throw std::runtime_error("late"); });
    EXPECT_TRUE(dialogs.Shown().empty());
    // Fetched here as part of the check, and also because the fixture's destructor accepts no
    // waiting failure.
    EXPECT_NE(platform::TakeHandlerFailure(), nullptr);
    dialogs.Answer(PromptAnswer::Yes);
    EXPECT_THROW(Code::ErrorPrompt(platform::err::TypeMismatch), ProgramEnded);
}

TEST_F(Program, YesToAnEscapedFaultEndsTheProgramThroughTheShutDown) {
    dialogs.Answer(PromptAnswer::Yes);
    platform::RunHandler([] { throw std::runtime_error("bug"); });
    EXPECT_TRUE(Ended());
    // The header line is 18 characters and its CR LF two more, hence 20. No settings file exists
    // before the first exit, so finding the header proves that the shut-down saved one.
    EXPECT_EQ(Settings().substr(0, 20), "pelbo 1.0 ini file\r\n");
}

TEST_F(Program, AnEndAskedForFromOutsideRunsTheShutDown) {
    // With no run in progress the request takes effect within this call; no event has to be
    // processed first.
    platform::RequestEnd();
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Settings().substr(0, 20), "pelbo 1.0 ini file\r\n");
}

TEST_F(Program, AnEndAskedForDuringARunWaitsUntilTheRunIsOver) {
    {
        // Marks a run until the end of the block. Meanwhile even processed events do not end the
        // program: the request is merely remembered, and nothing is saved yet.
        const platform::RunInProgress run;
        platform::RequestEnd();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Ended());
        EXPECT_TRUE(platform::EndRequested());
        EXPECT_FALSE(testing_support::Exists(folder.Path() + "/pelbo.ini"));
    }
    EXPECT_FALSE(Ended()) << "the end comes from the event loop, not from inside the run";
    QCoreApplication::processEvents();
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Settings().substr(0, 20), "pelbo 1.0 ini file\r\n");
}

// What the event loop has to deliver, it delivers within some rounds.
bool EndedWithinAFewRounds() {
    // Bounded, so an end that does not come fails the test instead of hanging it: 100 rounds of at
    // most 10 ms are about one second. ProgramEnding is asked rather than Ended, which would take
    // the failure away from the caller.
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (platform::ProgramEnding()) {
            return true;
        }
    }
    return false;
}

class EndSignal : public Program, public ::testing::WithParamInterface<int> {};

TEST_P(EndSignal, EndsTheProgramThroughTheShutDown) {
    // This has to come before raise: the default action of these three signals would kill the test
    // process.
    platform::WatchEndRequests();
    ASSERT_EQ(::raise(GetParam()), 0);
    EXPECT_TRUE(EndedWithinAFewRounds());
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Settings().substr(0, 20), "pelbo 1.0 ini file\r\n");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

// The session manager's end of the session comes as a Quit event sent to the application.
TEST_F(Program, TheSessionsEndEndsTheProgramThroughTheShutDown) {
    platform::WatchEndRequests();
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    EXPECT_TRUE(EndedWithinAFewRounds());
    EXPECT_TRUE(Ended());
    EXPECT_EQ(Settings().substr(0, 20), "pelbo 1.0 ini file\r\n");
}

TEST_F(Program, AFirstRunShowsTheDesignAndItsExitCreatesTheSettingsFile) {
    frmMain& form = Code::MainForm();
    EXPECT_FLOAT_EQ(form.Form.ScaleWidth(), 6150);
    EXPECT_FLOAT_EQ(form.Form.ScaleHeight(), 4410);
    EXPECT_EQ(form.chkSkip.Value(), 0);
    EXPECT_EQ(form.chkCrop.Value(), 0);
    EXPECT_FALSE(testing_support::Exists(folder.Path() + "/pelbo.ini"));
    Exit();
    const std::string settings = Settings();
    EXPECT_EQ(settings.substr(0, 20), "pelbo 1.0 ini file\r\n");
    // The search text joins the folder's line and the trailer, so it also pins the folder as the
    // last line before the end of the file.
    EXPECT_NE(settings.find("\r\n" + folder.Path() + "\r\nend of file\r\n"), std::string::npos);
}

// Changes what the settings keep, namely geometry, options, folder and About position, then
// restarts and compares. The second exit has to write the same bytes as the first, so reading the
// file and writing it again loses nothing.
TEST_F(Program, ASecondRunComesBackAsTheFirstWasLeft) {
    std::filesystem::create_directory("work");
    frmMain& form = Code::MainForm();
    form.Form.SetHeight(6000);
    // At 15 units a pixel this is 533.3 pixels. The restart gives back exactly 8000, not 533 x 15
    // = 7995, so the size is kept in units and not rounded to pixels.
    form.Form.SetWidth(8000);
    form.Form.SetTop(600);
    form.Form.SetLeft(900);
    form.chkCrop.SetValue(1);
    // The option then goes off and on again, and the length expected after the restart is still
    // 4096.
    form.txtLength.SetText("4096");
    form.chkCrop.SetValue(0);
    form.chkCrop.SetValue(1);
    form.chkSkip.SetValue(1);
    form.chkSkip.SetValue(0);
    form.Dir1.SetPath(folder.Path() + "/work");
    // Queued before the click, because cmdAbout_Click returns only when the About window is
    // closed: the timer fires while that window is open, moves it and closes it with Return.
    QTimer::singleShot(0, [] {
        Code::MainForm().About->Form.SetTop(1200);
        Code::MainForm().About->Form.SetLeft(2400);
        QTest::keyClick(Find(Code::MainForm().About->Form, "cmdOK"), Qt::Key_Return);
    });
    form.cmdAbout_Click();
    ExitAndRestart();
    const std::string firstSettings = Settings();

    frmMain& again = Code::MainForm();
    // 400 pixels high and 533 wide, 40 from the top and 60 from the left: where it was left,
    // which the 800 by 800 pixel screen holds whole.
    EXPECT_EQ((std::vector<float>{again.Form.Height(), again.Form.Width(), again.Form.Top(),
                                  again.Form.Left()}),
              (std::vector<float>{6000, 8000, 600, 900}));
    EXPECT_EQ(again.chkCrop.Value(), 1);
    EXPECT_EQ(again.txtLength.Text(), "4096");
    EXPECT_FALSE(again.txtLength.Locked());
    EXPECT_EQ(again.txtLength.BackColor(), platform::colour::WindowBackground);
    EXPECT_EQ(again.chkSkip.Value(), 0);
    // An option that is off shows 0 in a locked field, while the Tag holds the number 1024.
    EXPECT_EQ(again.txtStart.Text(), "0");
    EXPECT_EQ(again.txtStart.Tag(), "1024");
    EXPECT_TRUE(again.txtStart.Locked());
    // The crop option alone is enough to enable Start.
    EXPECT_TRUE(again.cmdStart.Enabled());
    EXPECT_EQ(Code::AboutTop, 1200);
    EXPECT_EQ(Code::AboutLeft, 2400);
    EXPECT_EQ(platform::CurrentFolder(), folder.Path() + "/work");
    EXPECT_EQ(again.Dir1.Path(), folder.Path() + "/work");

    // The About window opens where it was left before the restart.
    float aboutTop = 0;
    QTimer::singleShot(0, [&] {
        aboutTop = Code::MainForm().About->Form.Top();
        QTest::keyClick(Find(Code::MainForm().About->Form, "cmdOK"), Qt::Key_Return);
    });
    again.mnuAbout_Click();
    EXPECT_EQ(aboutTop, 1200);

    Exit();
    EXPECT_EQ(Settings(), firstSettings);
}

// The lines of a settings file, without their CR LF.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A line counts once its CR LF is found, so text after the last one is dropped: "a\r\nb" gives
    // just "a", and an empty text gives no lines.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// A folder name that is not UTF-8, entered from the tree, is remembered as its bytes and is
// the folder shown again at the next start.
TEST_F(Program, AFolderNamedInLatin1EnteredFromTheTreeIsRememberedAcrossARestart) {
    const std::string odd = folder.Path() + "/caf\xe9";
    std::filesystem::create_directory(odd);
    testing_support::WriteBytes(odd + "/inside\xe9", "x");
    // The folder was made after the start, so the tree is refreshed before it is searched.
    Code::MainForm().RefreshFiles();
    auto* tree = Find<QTreeWidget>(Form(), "Dir1");
    // The tree shows the byte E9, which is not valid UTF-8 here, as the four characters \xE9,
    // while paths keep the byte itself.
    const auto found = tree->findItems("caf\\xE9", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    tree->setFocus();
    tree->setCurrentItem(found[0]);
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_EQ(platform::CurrentFolder(), odd);
    ASSERT_EQ(Code::MainForm().File1.ListCount(), 1);

    ExitAndRestart();
    const auto lines = LinesOf(Settings());
    // Checked as an assertion, because the indexing below would run past the end of a shorter
    // list.
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[ini::Folder], odd);

    frmMain& again = Code::MainForm();
    EXPECT_EQ(platform::CurrentFolder(), odd);
    EXPECT_EQ(again.Dir1.Path(), odd);
    EXPECT_EQ(Find<QTreeWidget>(Form(), "Dir1")->currentItem()->text(0).toStdString(), "caf\\xE9");
    ASSERT_EQ(again.File1.ListCount(), 1);
    EXPECT_EQ(again.File1.List(0), "inside\xe9");
}

// So is a folder deeper than a path the system takes in one call.
// A line of the settings file holds at most 4 KiB; a deeper folder is not remembered, and the
// file stays one the next start reads.
TEST_F(Program, AFolderDeeperThanALineOfTheSettingsIsRememberedAsTheProgramFolder) {
    const std::string deep = testing_support::MakeDeepFolder(5000);
    Code::MainForm().Dir1.SetPath(deep);
    // Makes sure the deep folder was really entered; otherwise finding the program folder after
    // the restart would prove nothing.
    ASSERT_EQ(platform::CurrentFolder(), deep);
    ExitAndRestart();
    const auto lines = LinesOf(Settings());
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[ini::Folder], folder.Path());
    EXPECT_EQ(platform::CurrentFolder(), folder.Path());
}

class ExitAway : public Program, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(ExitAway, FromTheNormalStateSavesTheNormalGeometry) {
    frmMain& form = Code::MainForm();
    // The size is set in the normal state, before the window is maximized or minimized, and these
    // are the numbers the file must hold.
    form.Form.SetHeight(5500);
    form.Form.SetWidth(7000);
    form.Form.SetWindowState(GetParam());
    Exit();
    const auto lines = LinesOf(Settings());
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[ini::Header], "pelbo 1.0 ini file");
    EXPECT_EQ(lines[ini::Height], "5500");
    EXPECT_EQ(lines[ini::Width], "7000");
    EXPECT_EQ(lines[ini::WindowState], "0") << "the state saved is the normal one";
    EXPECT_EQ(lines[ini::Folder], folder.Path());
    EXPECT_EQ(lines[ini::Trailer], "end of file");
}

INSTANTIATE_TEST_SUITE_P(States, ExitAway,
                         ::testing::Values(platform::Window::Maximized,
                                           platform::Window::Minimized));

TEST_F(Program, YesToANonNumericHeightWritesACompleteFileAtOnce) {
    Exit();
    const std::string good = Settings();
    auto lines = LinesOf(good);
    ASSERT_EQ(lines.size(), 18u);
    // Just this one line of a valid file is spoiled, so the single dialog can be traced to the
    // height.
    lines[ini::Height] = "tall";
    std::string settings;
    for (const auto& line : lines) {
        settings += line + "\r\n";
    }
    testing_support::WriteBytes(folder.Path() + "/pelbo.ini", settings);
    Code::DestroyWindows();

    dialogs.Answer(PromptAnswer::Yes);
    // Main is called directly, not through a handler, so the end leaves it as an exception.
    EXPECT_THROW(Start(), ProgramEnded);
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Unexpected Error");
    // Equal to the file of the first exit: the unreadable height is replaced by the design's, and
    // the lines after it are not lost.
    EXPECT_EQ(Settings(), good);
}

TEST_F(Program, YesWhileSavingEndsAtOnceWithoutASecondShutDownAndKeepsTheOldFile) {
    testing_support::WriteBytes(folder.Path() + "/pelbo.ini", "old\r\n");
    // Set after the start, so the fault strikes while the exit saves. The destructor clears it.
    platform::faults::FailAt(platform::faults::Step::Write, ENOMEM, 5);
    dialogs.Answer(PromptAnswer::Yes);
    Exit();
    // One dialog: the end did not run the saving again.
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Unexpected Error");
    EXPECT_EQ(Settings(), "old\r\n");
}

TEST_F(Program, SavingRefusedWithPermissionDeniedEndsQuietlyAndKeepsTheOldFile) {
    testing_support::WriteBytes(folder.Path() + "/pelbo.ini", "old\r\n");
    // Unlike the failed write above, a refusal to create the file brings up no dialog, and the
    // program still ends.
    platform::faults::FailAt(platform::faults::Step::CreateText, EACCES);
    Exit();
    EXPECT_TRUE(dialogs.Shown().empty());
    EXPECT_EQ(Settings(), "old\r\n");
}

}  // namespace
