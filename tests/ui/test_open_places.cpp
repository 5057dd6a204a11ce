#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <cerrno>
#include <filesystem>

#include "platform/current_folder.h"
#include "platform/events.h"
#include "platform/faults.h"
#include "support/dialogs.h"
#include "support/find_widget.h"
#include "support/temp_folder.h"
#include "ui/frm_main.h"
#include "ui/open_places.h"

namespace {

using platform::PromptAnswer;
using testing_support::Find;
using testing_support::WriteBytes;
using Names = std::vector<std::string>;

// A name that is no UTF-8: its bytes must reach the views as they are.
const std::string kOddFolder = "caf\xE9";

// The main window on a folder with two files, and a second folder beside them with files of
// its own.
class OpenPlaces : public ::testing::Test {
protected:
    OpenPlaces() {
        WriteBytes("here", "x");
        WriteBytes("there", "x");
        std::filesystem::create_directory(kOddFolder);
        for (const char* name : {"a.img", "a.img.bak", "b.img", "c.img"}) {
            WriteBytes(kOddFolder + "/" + name, "0123456789");
        }
        form.Form.Show();
        form.RefreshFiles();
    }
    ~OpenPlaces() override {
        platform::faults::Clear();
        EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
    }

    std::string Odd() const { return folder.Path() + "/" + kOddFolder; }

    Names Selected() const {
        Names names;
        for (std::int32_t i = 0; i < form.File1.ListCount(); ++i) {
            if (form.File1.Selected(i)) {
                names.push_back(form.File1.List(i));
            }
        }
        return names;
    }

    // Drags `urls` onto the window as a file manager does; returns whether the window took
    // the drag and then the drop.
    bool Drop(const QList<QUrl>& urls) {
        QMimeData data;
        data.setUrls(urls);
        QWidget* window = Find(form.Form, "frmMain");
        const QPointF place(window->width() / 2.0, window->height() / 2.0);
        QDragEnterEvent enter(place.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window, &enter);
        QDropEvent drop(place, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(window, &drop);
        // What was dropped is opened once the drop has been answered.
        QApplication::processEvents();
        return enter.isAccepted() && drop.isAccepted();
    }

    static QUrl FileUrl(const std::string& path) {
        return QUrl::fromEncoded(QByteArray("file://") +
                                 QByteArray::fromStdString(path).toPercentEncoding("/"));
    }

    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;
    frmMain form;
};

TEST_F(OpenPlaces, ADroppedFolderIsShownInAllThreeViews) {
    ASSERT_TRUE(Drop({FileUrl(Odd())}));
    EXPECT_EQ(platform::CurrentFolder(), Odd());
    EXPECT_EQ(form.Dir1.Path(), Odd());
    EXPECT_EQ(form.File1.Path(), Odd());
    EXPECT_EQ(Selected(), Names{});
    EXPECT_TRUE(dialogs.Shown().empty());
}

// The first file decides the folder; files of other folders cannot be selected there.
TEST_F(OpenPlaces, DroppedFilesShowTheFirstOnesFolderWithThemSelected) {
    ASSERT_TRUE(Drop(
        {FileUrl(Odd() + "/c.img"), FileUrl(folder.Path() + "/here"), FileUrl(Odd() + "/a.img")}));
    EXPECT_EQ(form.File1.Path(), Odd());
    EXPECT_EQ(Selected(), (Names{"a.img", "c.img"}));
}

// In a long list the first file given is brought into view, with the keyboard on it.
TEST_F(OpenPlaces, TheFirstFileGivenIsInView) {
    std::filesystem::create_directory("many");
    for (int i = 0; i < 300; ++i) {
        WriteBytes("many/f" + std::to_string(1000 + i), "x");
    }
    ASSERT_TRUE(
        Drop({FileUrl(folder.Path() + "/many/f1299"), FileUrl(folder.Path() + "/many/f1250")}));
    EXPECT_EQ(Selected(), (Names{"f1250", "f1299"}));
    auto* list = Find<QListWidget>(form.Form, "File1");
    EXPECT_EQ(list->currentRow(), 250);
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(250))));
}

TEST_F(OpenPlaces, WhatIsNoLocalFileIsNotTaken) {
    EXPECT_FALSE(Drop({QUrl("https://example.org/a.img")}));
    EXPECT_FALSE(Drop({}));
    EXPECT_EQ(form.File1.Path(), folder.Path());
    form.Form.OnDrop = nullptr;
    EXPECT_FALSE(Drop({FileUrl(Odd())}));
    EXPECT_EQ(form.File1.Path(), folder.Path());
}

// A run shows its progress in a modal window: the folder shown may not change under it.
TEST_F(OpenPlaces, NoDropIsTakenWhileAModalWindowIsUp) {
    QDialog progress;
    progress.setModal(true);
    progress.show();
    EXPECT_FALSE(Drop({FileUrl(Odd())}));
    progress.hide();
    EXPECT_EQ(form.File1.Path(), folder.Path());
    EXPECT_TRUE(Drop({FileUrl(Odd())}));
    EXPECT_EQ(form.File1.Path(), Odd());
}

TEST_F(OpenPlaces, AFolderThatCannotBeEnteredIsOfferedForRetryAndCancelKeepsTheOneShown) {
    form.File1.SetSelected(0, true);
    platform::faults::FailAt(platform::faults::Step::ChangeFolder, EACCES);
    dialogs.Answer(PromptAnswer::Cancel);
    ASSERT_TRUE(Drop({FileUrl(Odd() + "/b.img")}));
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 70");
    EXPECT_EQ(platform::CurrentFolder(), folder.Path());
    EXPECT_EQ(form.File1.Path(), folder.Path());
    EXPECT_EQ(Selected(), Names{"here"});
}

// From the command line names may be relative, read against the folder the program was
// started in, and may name one folder in several ways.
TEST_F(OpenPlaces, RelativeNamesAreReadAgainstTheFolderGiven) {
    const std::pair<Names, Names> cases[] = {
        {{kOddFolder + "/b.img", "here", kOddFolder + "//a.img.bak",
          "../" + std::filesystem::path(folder.Path()).filename().string() + "/" + kOddFolder +
              "/./c.img"},
         {"a.img.bak", "b.img", "c.img"}},
        {{"./" + kOddFolder + "/"}, {}},
        {{kOddFolder + "/gone.img", kOddFolder + "/c.img"}, {"c.img"}},
    };
    for (const auto& [given, selected] : cases) {
        platform::ChangeFolder("/");
        form.RefreshFiles();
        Code::OpenPlaces(form, given, folder.Path());
        EXPECT_EQ(form.File1.Path(), Odd()) << given[0];
        EXPECT_EQ(Selected(), selected) << given[0];
    }
}

}  // namespace
