#include <gtest/gtest.h>

#include <QWidget>

#include "platform/events.h"
#include "support/find_widget.h"
#include "support/screen.h"
#include "support/temp_folder.h"
#include "ui/frm_main.h"

namespace {

// The window as designed, outer size in twips on the offscreen screen: the client area of
// 6150 x 4410 with its frame and menu bar (support/screen.h).
constexpr float kDesignWidth = 6210;
constexpr float kDesignHeight = 4740;

// Where the layout puts each control, in twips. The window's width is the whole width; its
// height is given as the change from the design height: the controls anchored to the bottom
// edge move by that change.
struct Places {
    float columnWidth;    // Drive1 and Dir1, and where File1 starts
    float fileListWidth;  // File1
    float heightChange;   // the buttons' and the frame's tops, and both lists' heights
};

class Layout : public ::testing::Test {
protected:
    Layout() { form.Form.Show(); }
    ~Layout() override { EXPECT_EQ(platform::TakeHandlerFailure(), nullptr); }

    // Elsewhere than on the screen and with the frame the expected places were worked out for,
    // every one would be wrong: the tests stop.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing_support::AssertTheOffscreenScreen());
        ASSERT_NO_FATAL_FAILURE(testing_support::AssertTheOffscreenFrame(form.Form));
        ASSERT_EQ(form.Form.Width(), kDesignWidth);
        ASSERT_EQ(form.Form.Height(), kDesignHeight);
    }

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
};

// The first showing puts every control where the design has it: the two columns share the
// width 0.4 to 0.6 (2484 of 6210 twips; the file list ends 100 twips short of the edge), and the
// bottom row, the frame and the lists' ends stand as far from the bottom edge as designed.
TEST_F(Layout, TheFirstShowingPutsEachControlWhereTheDesignHasIt) {
    ExpectPlaces({2484, 3626, 0});
    const float bottom = form.Form.Height();
    EXPECT_EQ(bottom - form.cmdStart.Top(), 780);
    EXPECT_EQ(bottom - form.Frame2.Top(), 1860);
    EXPECT_EQ(bottom - form.File1.Height(), 1920);
    EXPECT_EQ(form.File1.Height() - form.Dir1.Height(), 480);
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
    form.Form.SetHeight(kDesignHeight + c.heightChange);
    form.Form.SetWidth(c.width);
    EXPECT_EQ(form.Form.Height(), kDesignHeight + c.heightChange);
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
    ExpectPlaces({2460, 3590, -640});  // 4100 - 4740

    form.Form.SetHeight(4080);
    EXPECT_EQ(form.Form.Height(), 4100);

    form.Form.SetHeight(kDesignHeight);
    form.Form.SetWidth(1000);
    EXPECT_EQ(form.Form.Width(), 4000);
    EXPECT_EQ(form.Form.Height(), kDesignHeight);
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
    ExpectPlaces({1600, 2300, -640});  // 4100 - 4740
}

TEST_F(Layout, TallerMovesTheBottomRowDownByThatMuch) {
    form.Form.SetWidth(6150);
    form.Form.SetHeight(kDesignHeight + 900);
    ExpectPlaces({2460, 3590, 900});
}

TEST_F(Layout, MaximizedIsLaidOutLikeAnyOtherSizeAndMinimizedKeepsTheLayout) {
    form.Form.SetWidth(6150);
    form.Form.SetWindowState(platform::Window::Maximized);
    // The window takes the whole 800 x 800 pixel screen, 12000 x 12000 twips: a column of
    // 0.4 x 12000 = 4800, a file list of 12000 - 4800 - 100 = 7100, and 12000 - 4740 = 7260
    // more height than designed.
    EXPECT_EQ(form.Form.Width(), 12000);
    EXPECT_EQ(form.Form.Height(), 12000);
    ExpectPlaces({4800, 7100, 7260});

    form.Form.SetWindowState(platform::Window::Normal);
    form.Form.SetWindowState(platform::Window::Minimized);
    form.Form.SetWindowState(platform::Window::Normal);
    EXPECT_EQ(form.Form.Height(), kDesignHeight);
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
    EXPECT_EQ(form.Form.Height(), kDesignHeight);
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
