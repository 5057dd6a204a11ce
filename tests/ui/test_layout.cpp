#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/events.h"
#include "platform/test_window_support.h"
#include "support/temp_folder.h"
#include "ui/frm_main.h"

namespace {

// Where the layout puts each control, in twips. The window's width is the whole width; its
// height is given as the change from the design height, which holds the menu bar and so
// depends on the fonts: the controls anchored to the bottom edge move by that change.
struct Places {
    float columnWidth;    // Drive1 and Dir1, and where File1 starts
    float fileListWidth;  // File1
    float heightChange;   // the buttons' and the frame's tops, and both lists' heights
};

class Layout : public ::testing::Test {
protected:
    Layout() {
        form.Form.Show();
        designHeight = form.Form.Height();
        designWidth = form.Form.Width();
    }
    ~Layout() override { EXPECT_EQ(platform::TakeHandlerFailure(), nullptr); }

    void ExpectPlaces(const Places& expected) {
        EXPECT_EQ(form.Drive1.Left(), 0);
        EXPECT_EQ(form.Dir1.Left(), 0);
        EXPECT_EQ(form.Drive1.Width(), expected.columnWidth);
        EXPECT_EQ(form.Dir1.Width(), expected.columnWidth);
        EXPECT_EQ(form.File1.Left(), expected.columnWidth);
        EXPECT_EQ(form.File1.Width(), expected.fileListWidth);
        for (const auto* button : {&form.cmdStart, &form.cmdExit, &form.cmdAbout}) {
            EXPECT_EQ(button->Top(), 3960 + expected.heightChange) << button->Name();
        }
        EXPECT_EQ(form.Frame2.Top(), 2880 + expected.heightChange);
        EXPECT_EQ(form.File1.Height(), 2820 + expected.heightChange);
        EXPECT_EQ(form.Dir1.Height(), 2340 + expected.heightChange);
        // What the layout leaves alone stays as designed.
        EXPECT_EQ(form.cmdStart.Left(), 120);
        EXPECT_EQ(form.cmdExit.Left(), 1440);
        EXPECT_EQ(form.cmdAbout.Left(), 2760);
        EXPECT_EQ(form.Frame2.Left(), 120);
        EXPECT_EQ(form.Drive1.Top(), 0);
        EXPECT_EQ(form.Drive1.Height(), 315);
        EXPECT_EQ(form.cmdStart.Width(), 1095);
        EXPECT_EQ(form.Frame2.Width(), 3735);
    }

    testing_support::TempFolder folder;
    frmMain form;
    float designHeight = 0;
    float designWidth = 0;  // the design's 6150 and the frame's sides, if any
};

TEST_F(Layout, OffsetsAreMeasuredFromTheDesignOnLoad) {
    EXPECT_EQ(form.LayoutReady, 1);
    EXPECT_EQ(form.ButtonOffset, designHeight - 3960);
    EXPECT_EQ(form.FrameOffset, designHeight - 2880);
    EXPECT_EQ(form.FileListOffset, designHeight - 2820);
    EXPECT_EQ(form.DirListOffset, 2820 - 2340);
    // The first showing already laid the window out.
    const auto column = static_cast<float>(designWidth * 0.4);
    ExpectPlaces({column, designWidth - column - 100, 0});
}

struct Size {
    const char* name;
    float heightChange;  // relative to the design height
    float width;
    Places places;
};

class Resizing : public Layout, public ::testing::WithParamInterface<Size> {};

TEST_P(Resizing, PutsEachControlInItsPlace) {
    const auto& c = GetParam();
    form.Form.SetHeight(designHeight + c.heightChange);
    form.Form.SetWidth(c.width);
    EXPECT_EQ(form.Form.Height(), designHeight + c.heightChange);
    EXPECT_EQ(form.Form.Width(), c.width);
    ExpectPlaces(c.places);
}

// Widths are whole pixels (15 twips at 96 dots per inch), so the window keeps them exactly.
INSTANTIATE_TEST_SUITE_P(Table, Resizing,
                         ::testing::Values(Size{"design", 0, 6150, {2460, 3590, 0}},
                                           Size{"taller", 1000, 6150, {2460, 3590, 1000}},
                                           Size{"wider", 0, 8655, {3462, 5093, 0}},
                                           Size{"both_larger", 777, 7515, {3006, 4409, 777}},
                                           Size{
                                               "lower_than_design", -300, 6150, {2460, 3590, -300}},
                                           Size{"narrower_than_design", 0, 4650, {1860, 2690, 0}},
                                           Size{"at_the_minimum_width", 0, 4000, {1600, 2300, 0}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Layout, EachMinimumIsKeptOnItsOwnHeightFirst) {
    form.Form.SetWidth(6150);
    form.Form.SetHeight(2000);
    EXPECT_EQ(form.Form.Height(), 4100);
    EXPECT_EQ(form.Form.Width(), 6150);
    ExpectPlaces({2460, 3590, 4100 - designHeight});

    form.Form.SetHeight(4080);
    EXPECT_EQ(form.Form.Height(), 4100);

    form.Form.SetHeight(designHeight);
    form.Form.SetWidth(1000);
    EXPECT_EQ(form.Form.Width(), 4000);
    EXPECT_EQ(form.Form.Height(), designHeight);
    ExpectPlaces({1600, 2300, 0});

    form.Form.SetWidth(3990);
    EXPECT_EQ(form.Form.Width(), 4000);
}

// The window system is told the minimum, so a user cannot drag the window smaller. Where a
// window manager makes it smaller all the same, the layout puts it back at the minimum.
TEST_F(Layout, TheWindowSystemHoldsTheMinimumAndASmallerSizeIsPutBack) {
    QWidget* window = testing_support::Find(form.Form, "frmMain");
    // 4000 by 4100 twips are 267 by 273 pixels, the frame included.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    EXPECT_EQ(window->minimumSize() + frame, QSize(267, 273));
    window->setMinimumSize(0, 0);
    window->resize(100, 100);
    EXPECT_EQ(form.Form.Height(), 4100);
    EXPECT_EQ(form.Form.Width(), 4000);
    ExpectPlaces({1600, 2300, 4100 - designHeight});
}

TEST_F(Layout, TallerMovesTheBottomRowDownByThatMuch) {
    form.Form.SetWidth(6150);
    form.Form.SetHeight(designHeight + 900);
    ExpectPlaces({2460, 3590, 900});
}

TEST_F(Layout, MaximizedIsLaidOutLikeAnyOtherSizeAndMinimizedKeepsTheLayout) {
    form.Form.SetWidth(6150);
    form.Form.SetWindowState(platform::Window::Maximized);
    // The window takes the screen's free area, in whole pixels of 15 twips.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const auto screenWidth = static_cast<float>(screen.width() * 15);
    const auto screenHeight = static_cast<float>(screen.height() * 15);
    EXPECT_EQ(form.Form.Width(), screenWidth);
    EXPECT_EQ(form.Form.Height(), screenHeight);
    const auto column = static_cast<float>(screenWidth * 0.4);
    ExpectPlaces({column, screenWidth - column - 100, screenHeight - designHeight});

    form.Form.SetWindowState(platform::Window::Normal);
    form.Form.SetWindowState(platform::Window::Minimized);
    form.Form.SetWindowState(platform::Window::Normal);
    EXPECT_EQ(form.Form.Height(), designHeight);
    EXPECT_EQ(form.Form.Width(), 6150);
    ExpectPlaces({2460, 3590, 0});
}

TEST_F(Layout, ASizeReportedWhileMinimizedIsNotLaidOut) {
    form.Form.SetWidth(6150);
    form.Form.SetWindowState(platform::Window::Minimized);
    // What a window manager may report for a minimized window: the size of its icon.
    testing_support::Find(form.Form, "frmMain")->resize(48, 48);
    EXPECT_EQ(form.Drive1.Width(), 2460);
    EXPECT_EQ(form.cmdStart.Top(), 3960);
    form.Form.SetWindowState(platform::Window::Normal);
    EXPECT_EQ(form.Form.Height(), designHeight);
    EXPECT_EQ(form.Form.Width(), 6150);
    ExpectPlaces({2460, 3590, 0});
}

TEST(LayoutBeforeLoad, ResizingAWindowNotYetShownChangesNothing) {
    frmMain form;
    EXPECT_EQ(form.LayoutReady, 0);
    form.Form.SetWidth(9000);
    EXPECT_EQ(form.Drive1.Width(), 2535);
    EXPECT_EQ(form.File1.Left(), 2535);
}

}  // namespace
