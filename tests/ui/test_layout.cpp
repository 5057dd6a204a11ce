#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "ui/frm_main.h"

namespace {

// One pixel at 96 dots per inch: what rounding to the screen may move a place by.
constexpr float kPixel = 15;

class Layout : public ::testing::Test {
protected:
    Layout() {
        form.Form.Show();
        designHeight = form.Form.Height();
        designWidth = form.Form.Width();
    }

    // Every place the layout sets, against its formula at the window's size as it stands.
    void ExpectLaidOut() {
        const double height = form.Form.Height();
        const double width = form.Form.Width();
        EXPECT_EQ(form.Drive1.Left(), 0);
        EXPECT_EQ(form.Dir1.Left(), 0);
        EXPECT_NEAR(form.Drive1.Width(), width * 0.4, kPixel);
        EXPECT_NEAR(form.Dir1.Width(), width * 0.4, kPixel);
        EXPECT_NEAR(form.File1.Left(), form.Dir1.Width(), kPixel);
        EXPECT_NEAR(form.File1.Width(), width - form.Dir1.Width() - 100, kPixel);
        for (const auto* button : {&form.cmdStart, &form.cmdExit, &form.cmdAbout}) {
            EXPECT_NEAR(button->Top(), height - form.ButtonOffset, kPixel) << button->Name();
        }
        EXPECT_NEAR(form.Frame2.Top(), height - form.FrameOffset, kPixel);
        EXPECT_NEAR(form.File1.Height(), height - form.FileListOffset, kPixel);
        EXPECT_NEAR(form.Dir1.Height(), form.File1.Height() - form.DirListOffset, kPixel);
        // What the layout leaves alone stays as designed.
        EXPECT_EQ(form.cmdStart.Left(), 120);
        EXPECT_EQ(form.cmdExit.Left(), 1440);
        EXPECT_EQ(form.cmdAbout.Left(), 2760);
        EXPECT_EQ(form.Frame2.Left(), 120);
        EXPECT_EQ(form.Drive1.Height(), 315);
        EXPECT_EQ(form.cmdStart.Width(), 1095);
    }

    testing_support::TempFolder folder;
    frmMain form;
    float designHeight = 0;
    float designWidth = 0;
};

TEST_F(Layout, OffsetsAreMeasuredFromTheDesignOnLoad) {
    EXPECT_EQ(form.LayoutReady, 1);
    EXPECT_NEAR(form.ButtonOffset, designHeight - 3960, kPixel);
    EXPECT_NEAR(form.FrameOffset, designHeight - 2880, kPixel);
    EXPECT_NEAR(form.FileListOffset, designHeight - 2820, kPixel);
    EXPECT_NEAR(form.DirListOffset, 2820 - 2340, kPixel);
    // The first showing already laid the window out.
    ExpectLaidOut();
}

struct Size {
    const char* name;
    float heightChange;  // relative to the design size
    float widthChange;
};

class Resizing : public Layout, public ::testing::WithParamInterface<Size> {};

TEST_P(Resizing, FollowsTheFormulas) {
    const auto& c = GetParam();
    form.Form.SetHeight(designHeight + c.heightChange);
    form.Form.SetWidth(designWidth + c.widthChange);
    EXPECT_GE(form.Form.Height(), 4100);
    EXPECT_GE(form.Form.Width(), 4000);
    ExpectLaidOut();
}

INSTANTIATE_TEST_SUITE_P(Table, Resizing,
                         ::testing::Values(Size{"design", 0, 0}, Size{"taller", 1000, 0},
                                           Size{"wider", 0, 2500}, Size{"both_larger", 777, 1333},
                                           Size{"lower_than_design", -600, 0},
                                           Size{"narrower_than_design", 0, -1500}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Layout, EachMinimumIsKeptOnItsOwnHeightFirst) {
    form.Form.SetHeight(2000);
    EXPECT_NEAR(form.Form.Height(), 4100, kPixel);
    EXPECT_FLOAT_EQ(form.Form.Width(), designWidth);
    ExpectLaidOut();

    form.Form.SetHeight(designHeight);
    form.Form.SetWidth(1000);
    EXPECT_NEAR(form.Form.Width(), 4000, kPixel);
    EXPECT_FLOAT_EQ(form.Form.Height(), designHeight);
    ExpectLaidOut();
}

TEST_F(Layout, TallerMovesTheBottomRowDownByThatMuch) {
    const float buttonTop = form.cmdStart.Top();
    const float frameTop = form.Frame2.Top();
    const float listHeight = form.File1.Height();
    const float treeHeight = form.Dir1.Height();
    form.Form.SetHeight(designHeight + 900);
    EXPECT_NEAR(form.cmdStart.Top() - buttonTop, 900, kPixel);
    EXPECT_NEAR(form.Frame2.Top() - frameTop, 900, kPixel);
    EXPECT_NEAR(form.File1.Height() - listHeight, 900, kPixel);
    EXPECT_NEAR(form.Dir1.Height() - treeHeight, 900, kPixel);
}

TEST_F(Layout, MaximizedIsLaidOutLikeAnyOtherSizeAndMinimizedKeepsTheLayout) {
    form.Form.SetWindowState(platform::Window::Maximized);
    EXPECT_GT(form.Form.Width(), designWidth);
    ExpectLaidOut();

    form.Form.SetWindowState(platform::Window::Normal);
    form.Form.SetWindowState(platform::Window::Minimized);
    form.Form.SetWindowState(platform::Window::Normal);
    EXPECT_FLOAT_EQ(form.Form.Height(), designHeight);
    EXPECT_FLOAT_EQ(form.Form.Width(), designWidth);
    ExpectLaidOut();
}

TEST(LayoutBeforeLoad, ResizingAWindowNotYetShownChangesNothing) {
    frmMain form;
    EXPECT_EQ(form.LayoutReady, 0);
    form.Form.SetWidth(9000);
    EXPECT_EQ(form.Drive1.Width(), 2535);
    EXPECT_EQ(form.File1.Left(), 2535);
}

}  // namespace
