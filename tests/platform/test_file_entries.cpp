/*
 * Checks what a file list shows and says about its entries beyond their names: the short size
 * drawn in the row, and the exact size in the tool tip and for a screen reader. The fixture writes
 * files into a temporary folder, lets a FileList in a shown window read them, and finds the Qt
 * widget behind it. The tests then ask that widget as Qt would, by painting through its delegate,
 * sending it a help event or querying its accessible interface. Texts are caught as they are
 * drawn, so no pixels are compared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <QToolTip>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/views.h"
#include "platform/window.h"
#include "support/file_list.h"
#include "support/find_widget.h"
#include "support/temp_folder.h"

namespace {

using testing_support::Find;
using testing_support::WriteBytes;
using Names = std::vector<std::string>;

// A paint device that keeps the texts drawn on it, in order.
class TextRecorder : public QPaintDevice {
public:
    QPaintEngine* paintEngine() const override { return &engine_; }
    const QStringList& Texts() const { return engine_.texts; }

protected:
    // A QPainter asks for these before it draws. The size and resolution are fixed, so the
    // recorded texts do not depend on a screen.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return 2000;
            case PdmHeight:
                return 100;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // This ratio is in fixed point: the scale itself stands for 1. The plain 1 of the
                // default branch would be read as a tiny fraction.
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 1;
        }
    }

private:
    struct Engine : QPaintEngine {
        // Claiming all features makes QPainter hand its work to this engine instead of emulating
        // what an engine lacks.
        Engine() : QPaintEngine(AllFeatures) {}
        // QPainter becomes active only if this returns true; otherwise nothing would be drawn or
        // recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Called once for each run of text. The tests rely on the name coming first and the size
        // second, each in one piece.
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            texts.append(item.text());
        }
        Type type() const override { return User; }
        QStringList texts;
    };
    // Mutable because paintEngine() is const but has to give out a pointer through which the
    // engine is changed.
    mutable Engine engine_;
};

const std::string kLong = "holiday-pictures-from-the-mountains-in-the-summer.img";

// A list with a long name and its backup beside it, a name that looks like markup and an
// empty file.
class FileEntries : public ::testing::Test {
protected:
    FileEntries() {
        WriteBytes(kLong, std::string(5000, 'x'));
        WriteBytes(kLong + ".bak", std::string(1536, 'x'));
        WriteBytes("<b>bold", "12345");
        WriteBytes("empty", "");
        // Large enough to keep the rows in view: ToolTip() aims at the middle of a row, which must
        // lie inside the viewport.
        list.Move(0, 0, 3000, 3000);
        // The list was built before the files were written, so it has to read the folder again.
        list.Refresh();
        window.Show();
        widget = Find<QListWidget>(window, "File1");
    }
    ~FileEntries() override {
        // Accessibility is switched for the whole application, so it is turned off again before
        // the next test.
        QAccessible::setActive(false);
        EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
    }

    // Counts on the widget's rows having the order of Entries(). A name that is not listed gives
    // the row after the last, so ask only for names that are there.
    int Row(const std::string& name) const {
        const Names names = testing_support::Entries(list);
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }

    // The texts the list draws for the entry of `name`, in a row `width` pixels wide.
    QStringList Drawn(const std::string& name, int width) const {
        // Calls the delegate directly with a style option filled by hand, so a test can choose any
        // row width without resizing the list.
        const QModelIndex index = widget->model()->index(Row(name), 0);
        QStyleOptionViewItem option;
        option.initFrom(widget->viewport());
        option.widget = widget;
        option.font = widget->font();
        option.fontMetrics = widget->fontMetrics();
        option.rect = QRect(0, 0, width, widget->visualRect(index).height());
        TextRecorder recorder;
        QPainter painter(&recorder);
        widget->itemDelegate()->paint(&painter, option, index);
        painter.end();
        return recorder.Texts();
    }

    std::string ToolTip(const std::string& name) const {
        const QRect place = widget->visualItemRect(widget->item(Row(name)));
        QHelpEvent help(QEvent::ToolTip, place.center(),
                        widget->viewport()->mapToGlobal(place.center()));
        // sendEvent returns only after the event is handled, so the tool tip's text can be read at
        // once.
        QApplication::sendEvent(widget->viewport(), &help);
        return QToolTip::text().toStdString();
    }

    std::string Description(const std::string& name) const {
        QAccessibleInterface* cell =
            QAccessible::queryAccessibleInterface(widget)->child(Row(name));
        // A missing child gives a text that no description equals, so the test fails with a
        // readable message instead of a crash.
        return cell != nullptr ? cell->text(QAccessible::Description).toStdString() : "no cell";
    }

    // Members are built in this order and destroyed in reverse: the folder is there before the
    // list and outlasts it, and the list goes before its window.
    testing_support::TempFolder folder;
    platform::Window window{"frmTest"};
    platform::FileList list{window, "File1"};
    QListWidget* widget = nullptr;
};

// What the program reads of an entry, and what a person types to find it, is its name alone.
TEST_F(FileEntries, AnEntryIsItsNameWhateverIsShownBesideIt) {
    EXPECT_EQ(testing_support::Entries(list), (Names{"<b>bold", "empty", kLong, kLong + ".bak"}));
    EXPECT_EQ(widget->item(Row(kLong))->text().toStdString(), kLong);
    widget->setFocus();
    QTest::keyClicks(widget, "em");
    EXPECT_EQ(widget->currentRow(), Row("empty"));
}

TEST_F(FileEntries, EachFileShowsItsSizeBesideItsWholeNameWhereThereIsRoom) {
    // 5,000 bytes are 4.88 KiB, shown as 4.9; the 1,536 of the backup are exactly 1.5.
    EXPECT_EQ(Drawn(kLong, 1500), (QStringList{QString::fromStdString(kLong), "4.9 KiB"}));
    EXPECT_EQ(Drawn(kLong + ".bak", 1500),
              (QStringList{QString::fromStdString(kLong + ".bak"), "1.5 KiB"}));
    EXPECT_EQ(Drawn("empty", 1500), (QStringList{"empty", "0 B"}));
}

TEST_F(FileEntries, ANameTooLongIsShortenedInItsMiddleAndItsBackupStillLooksOtherwise) {
    // Three quarters of what the name alone needs, so it cannot fit even without the size beside
    // it.
    const int width =
        widget->fontMetrics().horizontalAdvance(QString::fromStdString(kLong)) * 3 / 4;
    const QStringList name = Drawn(kLong, width);
    const QStringList backup = Drawn(kLong + ".bak", width);
    // These stop the test, as the lines below index both texts.
    ASSERT_EQ(name.size(), 2);
    ASSERT_EQ(backup.size(), 2);
    EXPECT_TRUE(name[0].startsWith("holiday-")) << name[0].toStdString();
    EXPECT_TRUE(name[0].contains(QChar(0x2026))) << name[0].toStdString();
    EXPECT_TRUE(name[0].endsWith("summer.img")) << name[0].toStdString();
    EXPECT_TRUE(backup[0].endsWith("summer.img.bak")) << backup[0].toStdString();
    EXPECT_NE(name[0], backup[0]);
    EXPECT_EQ(name[1], "4.9 KiB");
    // The name and the size share the row without covering each other.
    const QFontMetrics metrics = widget->fontMetrics();
    EXPECT_LT(metrics.horizontalAdvance(name[0]) + metrics.horizontalAdvance(name[1]), width);
}

TEST_F(FileEntries, TheToolTipNamesTheFileWithItsExactSize) {
    EXPECT_NE(ToolTip(kLong).find(kLong), std::string::npos) << ToolTip(kLong);
    EXPECT_NE(ToolTip(kLong).find("5,000 bytes"), std::string::npos) << ToolTip(kLong);
    // A name is text, never markup.
    EXPECT_NE(ToolTip("<b>bold").find("&lt;b&gt;bold"), std::string::npos) << ToolTip("<b>bold");
    EXPECT_NE(ToolTip("<b>bold").find("5 bytes"), std::string::npos);
}

// A screen reader hears the exact size, whether it listened before the folder was read or
// began to listen later.
TEST_F(FileEntries, AScreenReaderHearsTheExactSize) {
    // The constructor has already filled the list, so the first two checks are for a listener who
    // comes late. The refresh below then adds "later" while someone listens.
    QAccessible::setActive(true);
    EXPECT_EQ(Description(kLong), "5,000 bytes");
    EXPECT_EQ(Description("<b>bold"), "5 bytes");
    WriteBytes("later", "1");
    list.Refresh();
    EXPECT_EQ(Description("later"), "1 byte");
    EXPECT_EQ(Description("empty"), "0 bytes");
}

}  // namespace
