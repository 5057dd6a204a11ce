#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/views.h"
#include "platform/window.h"
#include "support/errors.h"
#include "support/find_widget.h"
#include "support/screen.h"
#include "support/temp_folder.h"

namespace {

using platform::Window;
using testing_support::ErrorOf;
using testing_support::Find;

// A window that writes down its events, with what it saw at the time. Its client area of 6000 by
// 4500 twips has the offscreen frame of 2 pixels (30 twips) a side around it: 6060 by 4560.
class WindowEvents : public ::testing::Test {
protected:
    WindowEvents() {
        window.SetClientSize(6000, 4500);
        window.OnLoad = [this] { events.push_back("load"); };
        window.OnResize = [this] { events.push_back(ResizeEvent()); };
        window.OnActivate = [this] { events.push_back("activate"); };
        window.OnUnload = [this](std::int16_t& cancel) {
            events.push_back("unload");
            cancel = keepOnUnload ? 1 : 0;
        };
    }
    ~WindowEvents() override { EXPECT_EQ(platform::TakeHandlerFailure(), nullptr); }

    // The sizes and places expected below are worked out for this screen.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testing_support::AssertTheOffscreenScreen()); }

    // "resize HEIGHT WIDTH STATE", as the resize handler sees the window.
    std::string ResizeEvent() const {
        return "resize " + std::to_string(std::lround(window.Height())) + " " +
               std::to_string(std::lround(window.Width())) + " " +
               std::to_string(window.WindowState());
    }

    Window window{"frmTest"};
    std::vector<std::string> events;
    bool keepOnUnload = false;
};

TEST_F(WindowEvents, FirstShowRunsLoadThenResizeThenActivateAndLaterShowsOnlyActivate) {
    window.Show();
    window.Hide();
    window.Show();
    EXPECT_EQ(events,
              (std::vector<std::string>{"load", "resize 4560 6060 0", "activate", "activate"}));
}

TEST_F(WindowEvents, SizeAndStateChangesRunResizeBeforeTheSettingReturns) {
    window.Show();
    events.clear();

    window.SetHeight(4560 + 600);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.back(), "resize 5160 6060 0");

    window.SetWidth(6060 + 600);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events.back(), "resize 5160 6660 0");

    // The whole 800 by 800 pixel screen.
    window.SetWindowState(Window::Maximized);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events.back(), "resize 12000 12000 2");
    EXPECT_EQ(window.WindowState(), Window::Maximized);

    window.SetWindowState(Window::Minimized);
    EXPECT_EQ(events.size(), 4u);
    window.SetWindowState(Window::Normal);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events.back(), "resize 5160 6660 0");
}

TEST_F(WindowEvents, TheSameSizeOrStateAndMovesRunNoResize) {
    window.Show();
    events.clear();
    window.SetHeight(window.Height());
    window.SetWidth(window.Width());
    window.SetWindowState(Window::Normal);
    window.SetLeft(1500);
    window.SetTop(900);
    EXPECT_TRUE(events.empty());
    EXPECT_FLOAT_EQ(window.Left(), 1500);
    EXPECT_FLOAT_EQ(window.Top(), 900);
}

// A resize handler that keeps a minimum height sets the height from within itself; the inner
// run sees the corrected height and the outer one finishes with it.
TEST_F(WindowEvents, AResizeHandlerMaySetTheHeightItself) {
    window.Show();
    events.clear();
    const float minimum = 4100;
    window.OnResize = [&] {
        events.push_back(ResizeEvent());
        if (window.Height() < minimum) {
            window.SetHeight(minimum);
        }
    };
    window.SetHeight(1500);
    EXPECT_FLOAT_EQ(window.Height(), minimum);
    EXPECT_EQ(events, (std::vector<std::string>{"resize 1500 6060 0", "resize 4100 6060 0"}));
}

TEST_F(WindowEvents, MaximizedFillsTheScreenAndNormalBringsBackTheSize) {
    window.Show();
    window.SetWindowState(Window::Maximized);
    // The whole 800 by 800 pixel screen.
    EXPECT_FLOAT_EQ(window.Height(), 12000);
    EXPECT_FLOAT_EQ(window.Width(), 12000);
    window.SetWindowState(Window::Normal);
    EXPECT_FLOAT_EQ(window.Height(), 4560);
    EXPECT_FLOAT_EQ(window.Width(), 6060);
}

// A window manager maximizes only a window whose state says so; the size the program takes at
// once is the screen's free area, and the normal geometry comes back whole.
TEST_F(WindowEvents, MaximizedIsTheWindowsStateForTheWindowSystemAndNormalBringsBackThePlace) {
    window.SetLeft(1500);
    window.SetTop(900);
    window.Show();
    window.SetWindowState(Window::Maximized);
    QWidget* widget = Find(window, "frmTest");
    EXPECT_TRUE(widget->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(widget->frameGeometry().size(), widget->screen()->availableGeometry().size());
    EXPECT_FLOAT_EQ(window.Left(), 1500) << "the normal place, while maximized";
    window.SetLeft(3000);
    window.SetWindowState(Window::Normal);
    EXPECT_FALSE(widget->windowState() & Qt::WindowMaximized);
    EXPECT_FLOAT_EQ(window.Left(), 3000);
    EXPECT_FLOAT_EQ(window.Top(), 900);
}

TEST_F(WindowEvents, TheMinimumSizeIsTheWindowsOwnAndStopsAUsersDrag) {
    window.SetMinimumSize(4000, 4100);
    window.Show();
    QWidget* widget = Find(window, "frmTest");
    const QSize frame = widget->frameGeometry().size() - widget->size();
    // 4000 / 15 = 266.7 and 4100 / 15 = 273.3 pixels, the frame included.
    EXPECT_EQ(widget->minimumSize(), QSize(267, 273) - frame);
    widget->resize(10, 10);  // as a window manager that ignored the hint would
    // Held at 267 by 273 pixels: 267 x 15 and 273 x 15 twips.
    EXPECT_FLOAT_EQ(window.Width(), 4005);
    EXPECT_FLOAT_EQ(window.Height(), 4095);
}

// A place saved on a larger monitor: the window comes onto the screen, as near as it fits.
TEST_F(WindowEvents, APlaceOffEveryScreenComesOntoTheNearestScreen) {
    window.Show();
    QWidget* widget = Find(window, "frmTest");
    const QRect screen = widget->screen()->availableGeometry();
    window.SetLeft(60000);
    window.SetTop(-30000);
    const QRect frame = widget->frameGeometry();
    EXPECT_TRUE(screen.contains(frame)) << frame.x() << "," << frame.y();
    EXPECT_EQ(frame.right(), screen.right());
    EXPECT_EQ(frame.top(), screen.top());
    // A frame of 404 pixels (400 and 2 a side) against the right edge: 800 - 404 = 396 pixels,
    // 5940 twips, from the left.
    EXPECT_FLOAT_EQ(window.Left(), 5940);
    EXPECT_FLOAT_EQ(window.Top(), 0);
    window.SetLeft(-750);  // partly on the screen: kept
    EXPECT_FLOAT_EQ(window.Left(), -750);
    // Below the bottom edge: 800 - 304 = 496 pixels, 7440 twips, from the top.
    window.SetTop(30000);
    EXPECT_EQ(widget->frameGeometry().bottom(), screen.bottom());
    EXPECT_FLOAT_EQ(window.Top(), 7440);
}

TEST_F(WindowEvents, UnloadRunsTheUnloadEventAndMayBeCancelled) {
    window.Show();
    keepOnUnload = true;
    window.Unload();
    EXPECT_TRUE(window.Visible());
    keepOnUnload = false;
    window.Unload();
    EXPECT_FALSE(window.Visible());
    window.Show();  // loads again
    EXPECT_EQ(std::count(events.begin(), events.end(), "load"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "unload"), 2);
}

TEST_F(WindowEvents, ClosingByTheFrameIsAnUnload) {
    window.Show();
    Find(window, "frmTest")->close();
    EXPECT_FALSE(window.Visible());
    EXPECT_EQ(events.back(), "unload");
}

TEST_F(WindowEvents, AnUnloadAskedForDuringTheUnloadDoesNotRunItAgain) {
    window.Show();
    window.OnUnload = [&](std::int16_t&) {
        events.push_back("unload");
        window.Unload();
    };
    window.Unload();
    EXPECT_EQ(std::count(events.begin(), events.end(), "unload"), 1);
}

TEST_F(WindowEvents, RefusedValuesAreInvalidPropertyValues) {
    constexpr auto kInvalid = platform::err::InvalidPropertyValue;
    EXPECT_EQ(ErrorOf([&] { window.SetWindowState(3); }), kInvalid);
    EXPECT_EQ(ErrorOf([&] { window.SetWindowState(-1); }), kInvalid);
    EXPECT_EQ(ErrorOf([&] { window.SetHeight(-15); }), kInvalid);
    EXPECT_EQ(ErrorOf([&] { window.SetWidth(NAN); }), kInvalid);
    EXPECT_EQ(ErrorOf([&] { window.SetLeft(INFINITY); }), kInvalid);
    EXPECT_EQ(ErrorOf([&] { window.SetIcon(":/no/such/icon.png"); }), kInvalid);
    EXPECT_TRUE(events.empty());
}

TEST(ModalWindows, ShowModalActivatesTheWindowAndReturnsWhenItIsHidden) {
    Window owner("frmOwner");
    Window modal("frmModal");
    owner.Show();
    int activations = 0;
    bool blockedOwner = false;
    modal.OnActivate = [&] {
        ++activations;
        modal.SetLeft(1500);
    };
    QTimer::singleShot(0, [&] {
        blockedOwner = QApplication::activeModalWidget() == Find(modal, "frmModal");
        modal.SetTop(3000);
        modal.Hide();
    });
    modal.ShowModal(owner);
    EXPECT_EQ(activations, 1);
    EXPECT_FLOAT_EQ(modal.Left(), 1500);
    EXPECT_FLOAT_EQ(modal.Top(), 3000);
    EXPECT_TRUE(blockedOwner);
    EXPECT_FALSE(modal.Visible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(modal.Loaded());  // hidden, not unloaded
}

// A modal window minimized by the window manager comes back, and its owner stays blocked;
// a window that is not modal may stay minimized.
TEST(ModalWindows, AModalWindowMinimizedComesBackAndOneThatIsNotStaysAway) {
    Window owner("frmOwner");
    Window modal("frmModal");
    modal.SetBorder(Window::Border::FixedDialog);
    owner.Show();
    bool cameBack = false;
    QTimer::singleShot(0, [&] {
        QWidget* widget = Find(modal, "frmModal");
        widget->setWindowState(Qt::WindowMinimized);  // as the window manager reports it
        QTimer::singleShot(50, [&, widget] {
            cameBack = !widget->isMinimized() && widget->isVisible() &&
                       QApplication::activeModalWidget() == widget;
            modal.Hide();
        });
    });
    modal.ShowModal(owner);
    EXPECT_TRUE(cameBack);

    QWidget* ownerWidget = Find(owner, "frmOwner");
    ownerWidget->setWindowState(Qt::WindowMinimized);
    QTest::qWait(50);
    EXPECT_TRUE(ownerWidget->isMinimized());
}

// At the usual 96 dots per inch a pixel is 15 twips, so design sizes come back exactly.
TEST(WindowGeometry, ClientSizeAndControlPlacesComeBackInTwips) {
    Window window("frmTest");
    platform::Button button(window, "cmdTest");
    window.SetClientSize(6150, 4410);
    button.Move(120, 3960, 1095, 375);
    window.Show();
    EXPECT_FLOAT_EQ(window.ScaleWidth(), 6150);
    EXPECT_FLOAT_EQ(window.ScaleHeight(), 4410);
    EXPECT_FLOAT_EQ(button.Left(), 120);
    EXPECT_FLOAT_EQ(button.Top(), 3960);
    EXPECT_FLOAT_EQ(button.Width(), 1095);
    EXPECT_FLOAT_EQ(button.Height(), 375);
    EXPECT_GE(window.Height(), window.ScaleHeight());

    // A value between pixels shows at the nearest one and reads back as it was set, until
    // the control is sized anew.
    auto* widget = Find(window, "cmdTest");
    button.SetWidth(1100);
    EXPECT_EQ(widget->width(), 73);
    EXPECT_FLOAT_EQ(button.Width(), 1100);
    widget->resize(80, widget->height());
    EXPECT_FLOAT_EQ(button.Width(), 1200);
}

// The window's own size: 7510 twips lie between two pixels and read back as set, in either
// direction, until the window system sizes the window anew.
TEST(WindowGeometry, AWindowSizeBetweenPixelsReadsBackAsSet) {
    Window window("frmTest");
    window.SetClientSize(6000, 4500);
    window.Show();
    window.SetWidth(7510);
    window.SetHeight(7510);
    EXPECT_EQ(window.Width(), 7510.0f);
    EXPECT_EQ(window.Height(), 7510.0f);
    QWidget* widget = Find(window, "frmTest");
    widget->resize(widget->width() + 1, widget->height() + 1);
    EXPECT_EQ(window.Width(), 7530.0f);
    EXPECT_EQ(window.Height(), 7530.0f);
}

// So does its place: 1510 twips lie between pixels 100 and 101.
TEST(WindowGeometry, AWindowPlaceBetweenPixelsReadsBackAsSet) {
    Window window("frmTest");
    window.SetClientSize(6000, 4500);
    window.Show();
    window.SetLeft(1510);
    window.SetTop(1510);
    EXPECT_EQ(window.Left(), 1510.0f);
    EXPECT_EQ(window.Top(), 1510.0f);
    QWidget* widget = Find(window, "frmTest");
    widget->move(widget->pos() + QPoint(1, 1));
    EXPECT_EQ(window.Left(), 1530.0f);
    EXPECT_EQ(window.Top(), 1530.0f);
}

// Enter and Escape act wherever the focus is in the window.
class WindowKeys : public ::testing::Test {
protected:
    WindowKeys() {
        window.SetClientSize(6000, 4500);
        list.Move(0, 0, 3000, 2000);
        field.Move(0, 2100, 1500, 300);
        start.Move(0, 3000, 1000, 400);
        exit.Move(1200, 3000, 1000, 400);
        start.OnClick = [this] { pressed.push_back("start"); };
        exit.OnClick = [this] { pressed.push_back("exit"); };
        window.SetDefaultButton(start);
        window.SetCancelButton(exit);
        window.Show();
        QApplication::setActiveWindow(Find(window, "frmTest"));
    }
    ~WindowKeys() override { EXPECT_EQ(platform::TakeHandlerFailure(), nullptr); }

    void KeyIn(const char* widget, Qt::Key key) {
        QWidget* target = Find(window, widget);
        target->setFocus();
        QTest::keyClick(target, key);
    }

    testing_support::TempFolder folder;
    Window window{"frmTest"};
    platform::FileList list{window, "lstFiles"};
    platform::TextField field{window, "txtField"};
    platform::Button start{window, "cmdStart"};
    platform::Button exit{window, "cmdExit"};
    std::vector<std::string> pressed;
};

TEST_F(WindowKeys, EnterPressesTheDefaultButtonFromTheListAndTheField) {
    KeyIn("lstFiles", Qt::Key_Return);
    KeyIn("txtField", Qt::Key_Enter);
    KeyIn("txtField", Qt::Key_Return);
    EXPECT_EQ(pressed, (std::vector<std::string>{"start", "start", "start"}));
}

TEST_F(WindowKeys, EnterDoesNothingWhileTheDefaultButtonIsDisabled) {
    start.SetEnabled(false);
    KeyIn("txtField", Qt::Key_Return);
    KeyIn("lstFiles", Qt::Key_Return);
    EXPECT_TRUE(pressed.empty());
}

TEST_F(WindowKeys, EnterOnAnotherButtonPressesThatButton) {
    KeyIn("cmdExit", Qt::Key_Return);
    EXPECT_EQ(pressed, (std::vector<std::string>{"exit"}));
}

TEST_F(WindowKeys, EscapePressesTheCancelButtonUnlessItIsDisabled) {
    KeyIn("txtField", Qt::Key_Escape);
    KeyIn("lstFiles", Qt::Key_Escape);
    exit.SetEnabled(false);
    KeyIn("txtField", Qt::Key_Escape);
    EXPECT_EQ(pressed, (std::vector<std::string>{"exit", "exit"}));
}

TEST(WindowHandlers, AFailureInAHandlerRunByTheWindowSystemIsKeptNotThrownThroughIt) {
    Window window("frmTest");
    platform::Button button(window, "cmdTest");
    button.OnClick = [] { platform::Raise(platform::err::DiskNotReady); };
    window.Show();
    QTest::mouseClick(Find(window, "cmdTest"), Qt::LeftButton);
    const auto failure = platform::TakeHandlerFailure();
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(ErrorOf([&] { std::rethrow_exception(failure); }), platform::err::DiskNotReady);
    EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
}

TEST(WindowHandlers, TheFailureHandlerHearsOfAFailedHandler) {
    Window window("frmTest");
    platform::Button button(window, "cmdTest");
    button.OnClick = [] { platform::Raise(platform::err::PathNotFound); };
    platform::ErrorNumber heard = 0;
    platform::SetHandlerFailureHandler([&](std::exception_ptr failure) {
        heard = ErrorOf([&] { std::rethrow_exception(failure); });
    });
    window.Show();
    QTest::mouseClick(Find(window, "cmdTest"), Qt::LeftButton);
    platform::SetHandlerFailureHandler({});
    EXPECT_EQ(heard, platform::err::PathNotFound);
    EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
}

}  // namespace
