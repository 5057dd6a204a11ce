#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/control_places.h"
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

// Shown, no control covers another or reaches out of the window, and they read as designed:
// the icon before the title, the title above the description, the photograph beside the
// note below it, OK below them at the window's right.
TEST_F(AboutWindow, NoControlCoversAnotherOrLeavesTheWindow) {
    OpenAndPressOk([&] {
        testing_support::ExpectApartAndInside(
            about.Form, {"picIcon", "lblTitle", "lblDescription", "Image1", "Label1", "cmdOK"},
            [](QWidget* control) { return control->geometry(); });
        const auto place = [&](const char* name) { return Find(about.Form, name)->geometry(); };
        const auto above = [&](const char* upper, const char* lower) {
            EXPECT_LT(place(upper).bottom(), place(lower).top()) << upper << " above " << lower;
        };
        const auto before = [&](const char* first, const char* next) {
            EXPECT_LT(place(first).right(), place(next).left()) << first << " before " << next;
        };
        before("picIcon", "lblTitle");
        above("lblTitle", "lblDescription");
        above("lblDescription", "Image1");
        above("lblDescription", "Label1");
        before("Image1", "Label1");
        above("Label1", "cmdOK");
        before("Image1", "cmdOK");
    });
    EXPECT_TRUE(opened);
}

// The title names the program and its version, the texts show whole in their places, the
// title and OK in larger bold letters than the description, and the photograph says what it
// shows to whoever points at it.
TEST_F(AboutWindow, TextsShowWholeAndTheTitleAndOkStandOut) {
    OpenAndPressOk([&] {
        EXPECT_EQ(Find(about.Form, "frmAbout")->windowTitle(), "About Pelbo");
        EXPECT_EQ(Find<QLabel>(about.Form, "lblTitle")->text(), "Pelbo 1.0");
        EXPECT_TRUE(Find<QLabel>(about.Form, "lblDescription")->text().contains("MIT"));
        EXPECT_FALSE(Find(about.Form, "Image1")->toolTip().isEmpty());
        for (const char* name : {"lblTitle", "lblDescription", "Label1"}) {
            const auto* label = Find<QLabel>(about.Form, name);
            const QRect needed =
                QFontMetrics(label->font())
                    .boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text());
            EXPECT_LE(needed.width(), label->contentsRect().width()) << name;
            EXPECT_LE(needed.height(), label->contentsRect().height()) << name;
        }
        const auto* ok = Find<QPushButton>(about.Form, "cmdOK");
        EXPECT_EQ(ok->text(), "OK");
        EXPECT_LE(QFontMetrics(ok->font()).horizontalAdvance(ok->text()), ok->width());
        const QFontInfo description(Find(about.Form, "lblDescription")->font());
        EXPECT_FALSE(description.bold());
        for (const char* name : {"lblTitle", "cmdOK"}) {
            const QFontInfo font(Find(about.Form, name)->font());
            EXPECT_TRUE(font.bold()) << name;
            EXPECT_GT(font.pixelSize(), description.pixelSize()) << name;
        }
    });
    EXPECT_TRUE(opened);
}

// Enter presses OK wherever the focus is, as Escape does.
TEST_F(AboutWindow, EnterPressesOkWhereverTheFocusIs) {
    bool closedByEnter = false;
    QTimer::singleShot(0, [&] {
        opened = QApplication::activeModalWidget() == Find(about.Form, "frmAbout");
        about.Form.SetLeft(300);
        QApplication::setActiveWindow(Find(about.Form, "frmAbout"));
        Find(about.Form, "cmdOK")->clearFocus();
        QTest::keyClick(Find(about.Form, "frmAbout"), Qt::Key_Enter);
        closedByEnter = !about.Form.Visible();
        if (!closedByEnter) {
            Find<QPushButton>(about.Form, "cmdOK")->click();  // so that the test goes on
        }
    });
    main.cmdAbout_Click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closedByEnter);
    EXPECT_EQ(Code::AboutLeft, 300);
}

TEST_F(AboutWindow, AsksForNoMinimizeMaximizeOrCloseButton) {
    const auto flags = Find(about.Form, "frmAbout")->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
}

// The picture box takes the size of the icon, the image shows the photograph unstretched.
TEST_F(AboutWindow, TheIconAndThePhotographShowAtTheirOwnSize) {
    EXPECT_EQ(Find<QLabel>(about.Form, "picIcon")->size(), QSize(32, 32));
    EXPECT_EQ(Find<QLabel>(about.Form, "Image1")->pixmap().size(), QSize(160, 120));
    EXPECT_FALSE(Find<QLabel>(about.Form, "Image1")->hasScaledContents());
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
