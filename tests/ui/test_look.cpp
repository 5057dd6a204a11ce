/*
 * Measures captions against the room their controls give them, under Fusion and under a style with
 * larger boxes and margins, and checks that chosen controls have accessible names and tool tips.
 * The fixture puts the style in place, then builds both windows; the tests take text widths from
 * the widget's own font and compare them with what the style or the widget's width allows. The
 * application's style is shared by the whole process, so the fixture sets it back at the end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <memory>
#include <string>

#include "support/find_widget.h"
#include "ui/frm_about.h"
#include "ui/frm_main.h"

namespace {

using testing_support::Find;

// A style with the wider check boxes and button margins of desktops such as GNOME's.
class RoomyStyle : public QProxyStyle {
public:
    // QProxyStyle takes ownership of the Fusion style made here.
    RoomyStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Fusion asks the proxy for its metrics, so these numbers also reach subElementRect: a box
        // of 20 and a gap of 8 take 28 pixels from a caption.
        switch (metric) {
            case PM_IndicatorWidth:
            case PM_IndicatorHeight:
                return 20;
            case PM_CheckBoxLabelSpacing:
                return 8;
            case PM_ButtonMargin:
                return 12;
            default:
                return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

// A further value needs its own branch in the Captions constructor and its own name in the suite
// below, where anything but Fusion is called Roomy.
enum class Style { Fusion, Roomy };

// The windows built under the style; Qt's own style comes back afterwards.
class Captions : public ::testing::TestWithParam<Style> {
protected:
    Captions() {
        if (GetParam() == Style::Roomy) {
            QApplication::setStyle(new RoomyStyle);
        }
        main = std::make_unique<frmMain>();
        about = std::make_unique<frmAbout>();
    }
    ~Captions() override {
        // The windows go before the style is replaced, so none of their widgets has to be polished
        // anew; left to the member destructors, they would outlive this body.
        main.reset();
        about.reset();
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    // The room a check box leaves its caption, beside the box.
    static int CaptionRoom(QCheckBox* box) {
        QStyleOptionButton option;
        // initFrom copies state, rectangle and font metrics but no caption, so the text is set
        // separately.
        option.initFrom(box);
        option.text = box->text();
        return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box).width();
    }

    static int TextWidth(const QWidget* widget, const QString& text) {
        return QFontMetrics(widget->font()).horizontalAdvance(text);
    }

    std::unique_ptr<frmMain> main;
    std::unique_ptr<frmAbout> about;
};

TEST_P(Captions, CheckBoxCaptionsFitBesideTheirBoxesAndStopBeforeTheirFields) {
    for (const char* name : {"chkSkip", "chkCrop"}) {
        auto* box = Find<QCheckBox>(main->Form, name);
        EXPECT_LE(TextWidth(box, box->text()), CaptionRoom(box)) << name;
    }
}

TEST_P(Captions, ButtonAndLabelCaptionsFitTheirControls) {
    for (auto [window, name] : {std::pair{&main->Form, "cmdStart"},
                                {&main->Form, "cmdExit"},
                                {&main->Form, "cmdAbout"},
                                {&about->Form, "cmdOK"}}) {
        auto* button = Find<QPushButton>(*window, name);
        // One margin on either side: 2 * 12 = 24 pixels under RoomyStyle.
        const int margins =
            2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        // The & marks the shortcut letter and is not drawn, so counting it would overstate the
        // width.
        QString text = button->text();
        text.remove(QLatin1Char('&'));
        EXPECT_LE(TextWidth(button, text) + margins, button->width()) << name;
    }
    for (auto [window, name] : {std::pair{&main->Form, "Label4"}, {&about->Form, "lblTitle"}}) {
        auto* label = Find<QLabel>(*window, name);
        EXPECT_LE(TextWidth(label, label->text()), label->width()) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(QtsOwnAndARoomyStyle, Captions,
                         ::testing::Values(Style::Fusion, Style::Roomy), [](const auto& style) {
                             return std::string(style.param == Style::Fusion ? "Fusion" : "Roomy");
                         });

// What a screen reader says of the controls whose captions do not say it, and what the mouse
// learns of the options.
TEST(Descriptions, TheViewsAndFieldsHaveNamesAndTheOptionsSayWhatTheyDo) {
    frmMain main;
    for (const char* name : {"Drive1", "Dir1", "File1", "txtStart", "txtLength"}) {
        EXPECT_FALSE(Find(main.Form, name)->accessibleName().isEmpty()) << name;
    }
    // Two fields sharing one name would pass the loop above, yet sound alike.
    EXPECT_NE(Find(main.Form, "txtStart")->accessibleName(),
              Find(main.Form, "txtLength")->accessibleName());
    for (const char* name : {"chkSkip", "txtStart", "chkCrop", "txtLength"}) {
        EXPECT_FALSE(Find(main.Form, name)->toolTip().isEmpty()) << name;
    }
}

}  // namespace
