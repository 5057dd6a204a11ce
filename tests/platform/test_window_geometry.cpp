#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/window.h"
#include "platform/window_geometry.h"

namespace {

using platform::OnSomeScreen;
using platform::Window;
using platform::WindowGeometry;
using platform::WindowReport;
using platform::WindowStand;

// A screen of 1024 by 768 pixels with a panel of 20 at its foot. The window stands with its
// frame's corner at 100,80 and 400 by 300 pixels inside a frame: 4 a side and a title bar of 24
// under metacity, 1 a side and 21 under openbox, which drops the border of a maximized window;
// none without a window manager.
const QRect kScreen(0, 0, 1024, 748);
const QMargins kMetacityFrame(4, 24, 4, 4);
const QMargins kOpenboxFrame(1, 21, 1, 1);
const QMargins kOpenboxMaximizedFrame(0, 21, 0, 0);

// A report of a window that has settled: its platform window is as large as the window.
WindowReport Settled(std::int16_t state, QSize size, QMargins frame, QRect normalInside) {
    return {state, size, frame, size, normalInside, kScreen};
}

// A report made during a change of size: the platform window has its new size already.
WindowReport Resizing(std::int16_t state, QSize size, QMargins frame, QSize platformSize,
                      QRect normalInside) {
    return {state, size, frame, platformSize, normalInside, kScreen};
}

struct Step {
    enum Kind { Change, Move } kind;
    WindowReport report;
};

// What a window manager does with the window, as the window system reports it, after the
// program asked for a state (or asked nothing: the user acted through the manager).
struct Sequence {
    std::string name;
    bool managed;
    QMargins frame;                    // as the window measured it when it loaded
    std::optional<std::int16_t> asks;  // the state the program asks for first
    std::vector<Step> steps;
    std::int16_t state;  // what the program reads at the end
    QPoint normalFrame;
    QSize normalSize;
};

void PrintTo(const Sequence& sequence, std::ostream* out) {
    *out << sequence.name;
}

class WindowManagerReports : public ::testing::TestWithParam<Sequence> {};

TEST_P(WindowManagerReports, LeaveTheStateAndTheNormalGeometryTheWindowHas) {
    const Sequence& sequence = GetParam();
    WindowGeometry geometry([managed = sequence.managed] { return managed; });
    geometry.KeepFrame(sequence.frame);
    if (sequence.asks) {
        const WindowGeometry::StateChange change =
            geometry.ChangeState(*sequence.asks, {{100, 80}, {400, 300}, sequence.frame}, kScreen);
        EXPECT_EQ(change.fill.has_value(), !sequence.managed)
            << "the whole screen without a manager";
    }
    for (const Step& step : sequence.steps) {
        if (step.kind == Step::Change) {
            geometry.Changed(step.report);
        } else {
            geometry.Moved(step.report);
        }
    }
    EXPECT_EQ(geometry.State(), sequence.state);
    if (sequence.state != Window::Normal) {
        EXPECT_EQ(geometry.NormalFrame(), sequence.normalFrame);
        EXPECT_EQ(geometry.NormalSize(), sequence.normalSize);
    }
}

const QSize kNormal(400, 300);
// Where the window system keeps the normal window's inside: the frame's corner at 100,80.
const QRect kMetacityNormal(104, 104, 400, 300);
const QRect kOpenboxNormal(101, 101, 400, 300);
// Maximized, the frame fills the screen's width: 1016 + 4 + 4 and 1024 + 0 + 0 pixels.
const QSize kMetacityMaximized(1016, 720);
const QSize kOpenboxMaximized(1024, 727);

INSTANTIATE_TEST_SUITE_P(
    Table, WindowManagerReports,
    ::testing::Values(
        // Metacity under load maximizes late: first the sizes from before (the state reads as
        // asked), then the state of the unmaximized window it maps, then a maximized window
        // that does not fill the screen yet, and the whole width at last. Read as they come,
        // the Normal would be the user restoring the window, and the last report would take
        // the maximized window for the normal one.
        Sequence{"MetacityMaximizesLate",
                 true,
                 kMetacityFrame,
                 Window::Maximized,
                 {{Step::Change, Settled(Window::Maximized, kNormal, {}, kMetacityNormal)},
                  {Step::Change, Settled(Window::Normal, kNormal, kMetacityFrame, kMetacityNormal)},
                  {Step::Change,
                   Settled(Window::Maximized, {800, 600}, kMetacityFrame, {4, 24, 800, 600})},
                  {Step::Change,
                   Settled(Window::Maximized, {1015, 720}, kMetacityFrame, {4, 24, 1015, 720})},
                  {Step::Change, Settled(Window::Maximized, kMetacityMaximized, kMetacityFrame,
                                         {4, 24, 1016, 720})}},
                 Window::Maximized,
                 {100, 80},
                 kNormal},
        // Once the screen is filled, a Normal is the user restoring the window.
        Sequence{
            "MetacityMaximizedThenRestoredByTheUser",
            true,
            kMetacityFrame,
            Window::Maximized,
            {{Step::Change, Settled(Window::Maximized, kNormal, {}, kMetacityNormal)},
             {Step::Change,
              Settled(Window::Maximized, kMetacityMaximized, kMetacityFrame, kMetacityNormal)},
             {Step::Change, Settled(Window::Normal, kNormal, kMetacityFrame, kMetacityNormal)}},
            Window::Normal,
            {},
            {}},
        // Openbox tells of the frame without a border while the window still reads Normal, in
        // the middle of its change of size: the normal window's frame is the one it had when it
        // was last placed.
        Sequence{"OpenboxMaximizedByTheUser",
                 true,
                 kOpenboxFrame,
                 std::nullopt,
                 {{Step::Move, Settled(Window::Normal, kNormal, kOpenboxFrame, kOpenboxNormal)},
                  {Step::Move, Resizing(Window::Normal, kNormal, kOpenboxMaximizedFrame,
                                        kOpenboxMaximized, kOpenboxNormal)},
                  {Step::Change, Settled(Window::Maximized, kOpenboxMaximized,
                                         kOpenboxMaximizedFrame, kOpenboxNormal)}},
                 Window::Maximized,
                 {100, 80},
                 kNormal},
        // Asked by the program, openbox moves the window before its state comes; the normal
        // geometry is the one the program had.
        Sequence{"OpenboxMaximizedByTheProgram",
                 true,
                 kOpenboxFrame,
                 Window::Maximized,
                 {{Step::Move,
                   Settled(Window::Maximized, kNormal, kOpenboxMaximizedFrame, kOpenboxNormal)},
                  {Step::Change, Settled(Window::Maximized, kOpenboxMaximized,
                                         kOpenboxMaximizedFrame, {0, 21, 1024, 727})}},
                 Window::Maximized,
                 {100, 80},
                 kNormal},
        // Minimized by the user before the window was ever moved: the frame it is reported
        // with now is the normal window's.
        Sequence{
            "MinimizedByTheUser",
            true,
            kMetacityFrame,
            std::nullopt,
            {{Step::Change, Settled(Window::Minimized, kNormal, kMetacityFrame, kMetacityNormal)}},
            Window::Minimized,
            {100, 80},
            kNormal},
        // Without a manager the window took the screen itself: the first report of the state
        // asked for ends the wait, whatever its size, and what comes after is the window's.
        Sequence{"NoWindowManager",
                 false,
                 {},
                 Window::Maximized,
                 {{Step::Change, Settled(Window::Maximized, kNormal, {}, {100, 80, 400, 300})},
                  {Step::Change, Settled(Window::Normal, kNormal, {}, {100, 80, 400, 300})}},
                 Window::Normal,
                 {},
                 {}}),
    [](const ::testing::TestParamInfo<Sequence>& sequence) { return sequence.param.name; });

// Without a window manager the window is given the screen's usable area, less the frame it had
// at its load; from minimized it is left to the state.
TEST(KeptWindowGeometry, WithoutAManagerAMaximizedWindowFillsTheUsableAreaAtOnce) {
    WindowGeometry geometry([] { return false; });
    geometry.KeepFrame({2, 2, 2, 2});
    const WindowStand stand{{100, 80}, {400, 300}, {2, 2, 2, 2}};
    const WindowGeometry::StateChange maximized =
        geometry.ChangeState(Window::Maximized, stand, kScreen);
    EXPECT_EQ(maximized.fill, QRect(2, 2, 1020, 744));
    EXPECT_FALSE(maximized.restore);

    geometry.ChangeState(Window::Minimized, {{0, 0}, {1020, 744}, {2, 2, 2, 2}}, kScreen);
    EXPECT_FALSE(
        geometry.ChangeState(Window::Maximized, {{0, 0}, {400, 300}, {2, 2, 2, 2}}, kScreen).fill);
    EXPECT_EQ(geometry.NormalFrame(), QPoint(100, 80));
    EXPECT_EQ(geometry.NormalSize(), QSize(400, 300));
}

// A size or place given while the window is maximized is the normal window's, and comes back
// when it is restored; the place is brought onto a screen by the normal window's size.
TEST(KeptWindowGeometry, SizeAndPlaceGivenAwayFromNormalComeBackWithTheNormalState) {
    WindowGeometry geometry([] { return true; });
    geometry.KeepFrame(kMetacityFrame);
    const WindowStand normal{{100, 80}, {400, 300}, kMetacityFrame};
    EXPECT_TRUE(geometry.SizeNow({500, 350}));
    EXPECT_EQ(geometry.PlaceNow({120, 90}, normal, {kScreen}), QPoint(120, 90));

    const WindowStand maximized{{0, 0}, kMetacityMaximized, kMetacityFrame};
    EXPECT_FALSE(geometry.ChangeState(Window::Maximized, normal, kScreen).restore);
    EXPECT_FALSE(geometry.SizeNow({500, 350}));
    // Right of the screen: 1024 - (500 + 8) = 516 from the left.
    EXPECT_EQ(geometry.PlaceNow({3000, 90}, maximized, {kScreen}), std::nullopt);
    EXPECT_EQ(geometry.FramePosition({0, 0}), QPoint(516, 90));

    EXPECT_TRUE(geometry.ChangeState(Window::Normal, maximized, kScreen).restore);
    EXPECT_EQ(geometry.NormalSize(), QSize(500, 350));
    EXPECT_EQ(geometry.NormalFrame(), QPoint(516, 90));
}

// The frame counts as it was at the first load: a window manager may frame the window later,
// or draw another frame when it maximizes it.
TEST(KeptWindowGeometry, TheFrameIsTheOneMeasuredAtTheFirstLoad) {
    WindowGeometry geometry([] { return true; });
    EXPECT_EQ(geometry.Frame(kOpenboxFrame), kOpenboxFrame) << "before the load, as measured";
    geometry.KeepFrame({});
    EXPECT_EQ(geometry.Frame(kOpenboxFrame), QMargins());
    geometry.KeepFrame(kOpenboxFrame);  // loaded again after an unload
    EXPECT_EQ(geometry.Frame(kOpenboxMaximizedFrame), QMargins());
}

// Two screens side by side, the second larger, and a frame of 408 by 328 pixels.
struct Placement {
    QPoint wanted;
    QSize size;
    QPoint placed;
};

void PrintTo(const Placement& placement, std::ostream* out) {
    *out << placement.wanted.x() << "," << placement.wanted.y() << " " << placement.size.width()
         << "x" << placement.size.height();
}

class PlacesOffTheScreens : public ::testing::TestWithParam<Placement> {};

TEST_P(PlacesOffTheScreens, ComeOntoTheNearestScreenAsFarAsTheFrameFits) {
    const std::vector<QRect> screens{{0, 0, 1024, 768}, {1024, 0, 1280, 1024}};
    EXPECT_EQ(OnSomeScreen(GetParam().wanted, GetParam().size, screens), GetParam().placed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlacesOffTheScreens,
    ::testing::Values(Placement{{100, 80}, {408, 328}, {100, 80}},      // on the first
                      Placement{{-300, 80}, {408, 328}, {-300, 80}},    // partly on it: kept
                      Placement{{5000, 100}, {408, 328}, {1896, 100}},  // right of the second
                      Placement{{1500, 3000}, {408, 328}, {1500, 696}},
                      Placement{{-2000, -2000}, {408, 328}, {0, 0}},
                      // Under the first, but nearer the second's corner.
                      Placement{{100, 2000}, {408, 328}, {1024, 696}},
                      // Larger than the screen: its top-left corner shows.
                      Placement{{5000, 100}, {2000, 1200}, {1024, 0}}));

TEST(KeptWindowGeometry, WithoutScreensAPlaceIsKept) {
    EXPECT_EQ(OnSomeScreen({5000, -100}, {408, 328}, {}), QPoint(5000, -100));
}

}  // namespace
