#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/find_widget.h"
#include "support/screen.h"
#include "support/temp_folder.h"
#include "ui/frm_about.h"
#include "ui/frm_main.h"

namespace {

using testing_support::Find;

struct Rounding {
    float twips;
    std::int16_t remembered;
};

class RememberedPositions : public ::testing::TestWithParam<Rounding> {};

TEST_P(RememberedPositions, RoundHalvesToEvenAndStayInRange) {
    EXPECT_EQ(Code::RememberedPosition(GetParam().twips), GetParam().remembered)
        << GetParam().twips;
}

INSTANTIATE_TEST_SUITE_P(Table, RememberedPositions,
                         ::testing::Values(Rounding{10.5f, 10}, Rounding{11.5f, 12},
                                           Rounding{-0.5f, 0}, Rounding{-1.5f, -2},
                                           Rounding{1234.4f, 1234}, Rounding{32767.4f, 32767},
                                           Rounding{40000.0f, 32767}, Rounding{-40000.0f, -32768}));

class AboutWindow : public ::testing::Test {
protected:
    AboutWindow() {
        Code::AboutTop = 0;
        Code::AboutLeft = 0;
        main.About = &about;
        main.Form.Show();
    }
    ~AboutWindow() override {
        Code::AboutTop = 0;
        Code::AboutLeft = 0;
    }

    // The places the tests give the window are ones this screen holds whole.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(testing_support::AssertTheOffscreenScreen()); }

    // Opens About from the main window and runs `whileOpen` in it before OK is pressed.
    void OpenAndPressOk(const std::function<void()>& whileOpen) {
        QTimer::singleShot(0, [&] {
            opened = QApplication::activeModalWidget() == Find(about.Form, "frmAbout");
            whileOpen();
            QTest::keyClick(Find(about.Form, "cmdOK"), Qt::Key_Return);
        });
        main.cmdAbout_Click();
    }

    testing_support::TempFolder folder;
    frmAbout about;
    frmMain main;
    bool opened = false;
};

TEST_F(AboutWindow, ControlsStandWhereTheyWereDesigned) {
    struct Place {
        platform::Control* control;
        float left, top, width, height;
    };
    const Place places[] = {
        {&about.lblTitle, 1080, 240, 1245, 360}, {&about.lblDescription, 1080, 720, 4245, 1725},
        {&about.Image1, 120, 2640, 2460, 1860},  {&about.Label1, 2760, 2760, 2415, 615},
        {&about.cmdOK, 4560, 4200, 900, 345},
    };
    for (const auto& place : places) {
        const auto& c = *place.control;
        EXPECT_EQ((std::vector<float>{c.Left(), c.Top(), c.Width(), c.Height()}),
                  (std::vector<float>{place.left, place.top, place.width, place.height}))
            << c.Name();
    }
    EXPECT_EQ(about.Form.Caption(), "About Pelbo");
    EXPECT_FLOAT_EQ(about.Form.ScaleWidth(), 5520);
    EXPECT_FLOAT_EQ(about.Form.ScaleHeight(), 4755);
    EXPECT_EQ(about.lblTitle.Caption(), "Pelbo 1.0");
    EXPECT_NE(about.lblDescription.Caption().find("MIT"), std::string::npos);
    EXPECT_FALSE(about.Image1.ToolTipText().empty());
    // The picture box takes the size of the icon, the image shows the photograph unstretched.
    EXPECT_EQ(about.picIcon.Left(), 240);
    EXPECT_EQ(Find<QLabel>(about.Form, "picIcon")->size(), QSize(32, 32));
    EXPECT_EQ(Find<QLabel>(about.Form, "Image1")->pixmap().size(), QSize(160, 120));
    EXPECT_FALSE(Find<QLabel>(about.Form, "Image1")->hasScaledContents());
    for (const char* name : {"lblTitle", "cmdOK"}) {
        const QFont font = Find(about.Form, name)->font();
        EXPECT_TRUE(font.bold()) << name;
        EXPECT_DOUBLE_EQ(font.pointSizeF(), 12) << name;
    }
    const auto flags = Find(about.Form, "frmAbout")->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
}

TEST_F(AboutWindow, FirstShowsAtTheTopLeftAndComesBackWhereItWasLeft) {
    float firstTop = -1;
    float firstLeft = -1;
    OpenAndPressOk([&] {
        firstTop = about.Form.Top();
        firstLeft = about.Form.Left();
        EXPECT_TRUE(about.cmdOK.HasFocus());
        about.Form.SetTop(1650);
        about.Form.SetLeft(2310);
    });
    EXPECT_TRUE(opened);
    EXPECT_EQ(firstTop, 0);
    EXPECT_EQ(firstLeft, 0);
    EXPECT_FALSE(about.Form.Visible());
    EXPECT_EQ(Code::AboutTop, 1650);
    EXPECT_EQ(Code::AboutLeft, 2310);

    float againTop = -1;
    float againLeft = -1;
    OpenAndPressOk([&] {
        againTop = about.Form.Top();
        againLeft = about.Form.Left();
    });
    EXPECT_EQ(againTop, 1650);
    EXPECT_EQ(againLeft, 2310);
}

TEST_F(AboutWindow, EscapePressesOkAndTheHelpMenuOpensItToo) {
    QTimer::singleShot(0, [&] {
        opened = QApplication::activeModalWidget() == Find(about.Form, "frmAbout");
        about.Form.SetLeft(600);
        QApplication::setActiveWindow(Find(about.Form, "frmAbout"));
        QTest::keyClick(Find(about.Form, "cmdOK"), Qt::Key_Escape);
    });
    main.mnuAbout_Click();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(about.Form.Visible());
    EXPECT_EQ(Code::AboutLeft, 600);
}

TEST_F(AboutWindow, ClosingByAWindowManagersButtonKeepsThePlaceToo) {
    QTimer::singleShot(0, [&] {
        about.Form.SetTop(900);
        about.Form.SetLeft(450);
        Find(about.Form, "frmAbout")->close();
    });
    main.cmdAbout_Click();
    EXPECT_FALSE(about.Form.Visible());
    EXPECT_EQ(Code::AboutTop, 900);
    EXPECT_EQ(Code::AboutLeft, 450);
}

// The icon has a pixel of its own for every pixel of the screen, at the size it was designed
// for: at a scale of 2 (QT_SCALE_FACTOR, see CMakeLists.txt) the 64 px picture, not the
// 32 px one stretched. The main window's icon is the 64 px picture at every scale.
TEST(SharpIcons, TheAboutIconHasAPixelForEachPixelOfTheScreen) {
    const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    frmAbout about;
    const auto* icon = Find<QLabel>(about.Form, "picIcon");
    ASSERT_DOUBLE_EQ(icon->devicePixelRatioF(), scale);
    EXPECT_EQ(icon->size(), QSize(32, 32));
    EXPECT_EQ(icon->pixmap().deviceIndependentSize(), QSizeF(32, 32));
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32) * scale);

    frmMain main;
    const QIcon windowIcon = Find(main.Form, "frmMain")->windowIcon();
    EXPECT_EQ(windowIcon.pixmap(QSize(32, 32), scale).size(), QSize(32, 32) * scale);
    EXPECT_EQ(windowIcon.availableSizes(), QList<QSize>{QSize(64, 64)});
}

}  // namespace
