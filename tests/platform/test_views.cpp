/*
 * Exercises the folder and drive listings, the text shown for file names, and the Qt views built
 * on them: file list, folder tree and drive list. The fixtures fill a temporary folder that is
 * also the current one, and the views start out showing the current folder. Tests act through the
 * views' own methods or through the Qt widget found by its name, then compare both sides. OnChange
 * handlers record what a view reports. The drives come from an override that outlives a test, so
 * whoever sets it must also reset it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <map>
#include <set>

#include "platform/current_folder.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/faults.h"
#include "platform/folder_listing.h"
#include "platform/names.h"
#include "platform/views.h"
#include "platform/window.h"
#include "support/errors.h"
#include "support/file_list.h"
#include "support/find_widget.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ErrorOf;
using testing_support::Find;
using testing_support::WriteBytes;
using Names = std::vector<std::string>;
using testing_support::Entries;

// Every kind of entry a folder may hold; only the regular files and the links to them are
// files to the file list, only the folders and links to them subfolders to the tree.
class FolderKinds : public ::testing::Test {
protected:
    // The relative names land in the temporary folder because the member is constructed, and the
    // folder made current, before this body runs.
    FolderKinds() {
        for (const char* name : {"beta.txt", "Alpha.bin", "alpha.txt", "gamma", ".hidden"}) {
            WriteBytes(name, "x");
        }
        std::filesystem::create_directory("Zeta");
        std::filesystem::create_directory("aDir");
        std::filesystem::create_directory(".dotdir");
        std::filesystem::create_symlink("beta.txt", "link-to-beta");
        std::filesystem::create_symlink("missing", "dangling");
        std::filesystem::create_directory_symlink("Zeta", "link-to-zeta");
        ::mkfifo("pipe", 0600);
    }
    // A failure inside an event handler does not surface at the call that caused it, so it is
    // asked for here, after each test of the fixture.
    ~FolderKinds() override { EXPECT_EQ(platform::TakeHandlerFailure(), nullptr); }

    testing_support::TempFolder folder;
};

TEST_F(FolderKinds, FilesAreRegularFilesAndLinksToThemInTheOrderOfTheirBytes) {
    // Capitals have the lower byte values, so "Alpha.bin" precedes "alpha.txt". The hidden file,
    // the dangling link, the pipe and the link to a folder are left out.
    EXPECT_EQ(platform::ListFiles("."),
              (Names{"Alpha.bin", "alpha.txt", "beta.txt", "gamma", "link-to-beta"}));
}

TEST_F(FolderKinds, SubfoldersAreFoldersAndLinksToThemInTheOrderOfTheirBytes) {
    // "Z" is 0x5A and "a" is 0x61, which puts "Zeta" first here; the tree shows the same three
    // names in another order.
    EXPECT_EQ(platform::ListSubfolders(folder.Path()), (Names{"Zeta", "aDir", "link-to-zeta"}));
}

// The views sort what they show by the shown names without regard to case; names alike but
// for case keep the order of their bytes.
TEST(FileList, ShowsTheFilesSortedWithoutRegardToCase) {
    testing_support::TempFolder folder;
    for (const char* name : {"beta", "Zulu", "alpha", "Alpha"}) {
        WriteBytes(name, "x");
    }
    // Pins the byte order first, so that the different order below can only come from the view:
    // "Zulu" moves from second place to last.
    ASSERT_EQ(platform::ListFiles("."), (Names{"Alpha", "Zulu", "alpha", "beta"}));
    platform::Window window("frmTest");
    platform::FileList list(window, "File1");
    EXPECT_EQ(Entries(list), (Names{"Alpha", "alpha", "beta", "Zulu"}));
}

TEST_F(FolderKinds, TheFileListShowsTheFilesAtOnce) {
    platform::Window window("frmTest");
    platform::FileList list(window, "File1");
    EXPECT_EQ(list.Path(), folder.Path());
    // The two orders agree for this fixture's names, which is why the lists can be compared
    // directly. A file such as "Zulu" added to the fixture would break this line without any fault
    // in the view.
    EXPECT_EQ(Entries(list), platform::ListFiles("."));
    EXPECT_EQ(Find<QListWidget>(window, "File1")->count(), 5);
}

TEST_F(FolderKinds, TheFolderTreeShowsTheChainFromTheRootAndTheSubfolders) {
    platform::Window window("frmTest");
    platform::FolderTree tree(window, "Dir1");
    auto* widget = Find<QTreeWidget>(window, "Dir1");
    Names chain;
    QTreeWidgetItem* item = widget->topLevelItem(0);
    ASSERT_EQ(widget->topLevelItemCount(), 1);
    chain.push_back(item->text(0).toStdString());
    // Follows the first child from the root down to the current item. The assertion ends the test
    // when the current item is not on that path, before child(0) could give a null pointer.
    while (item != widget->currentItem()) {
        ASSERT_GT(item->childCount(), 0);
        item = item->child(0);
        chain.push_back(item->text(0).toStdString());
    }
    Names expected = {"/"};
    // relative_path() drops the root, which is therefore put in by hand: "/tmp/x" gives "/",
    // "tmp", "x".
    for (const auto& part : std::filesystem::path(folder.Path()).relative_path()) {
        expected.push_back(part.string());
    }
    EXPECT_EQ(chain, expected);
    Names children;
    for (int i = 0; i < item->childCount(); ++i) {
        children.push_back(item->child(i)->text(0).toStdString());
    }
    EXPECT_EQ(children, (Names{"aDir", "link-to-zeta", "Zeta"}));
}

TEST(FolderTree, ActivatingASubfolderChangesThePathAndRunsTheChangeOnce) {
    testing_support::TempFolder folder;
    std::filesystem::create_directory("inner");
    platform::Window window("frmTest");
    platform::FolderTree tree(window, "Dir1");
    Names changes;
    tree.OnChange = [&] { changes.push_back(tree.Path()); };
    window.Show();
    // Keyboard focus is only given to a widget in the active window, so the window is shown and
    // activated before setFocus().
    QApplication::setActiveWindow(Find(window, "frmTest"));

    auto* widget = Find<QTreeWidget>(window, "Dir1");
    // The new folder sits at the end of the chain from the root, so the search has to go through
    // all levels. Its single hit is asserted before found[0] is used.
    const auto found = widget->findItems("inner", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    widget->setFocus();
    // Making the item current and pressing Return are two separate steps for the widget; the
    // single entry expected in changes shows that they do not both run the handler.
    widget->setCurrentItem(found[0]);
    QTest::keyClick(widget, Qt::Key_Return);

    const std::string inner = folder.Path() + "/inner";
    EXPECT_EQ(changes, Names{inner});
    EXPECT_EQ(widget->currentItem()->text(0), "inner");
    EXPECT_EQ(widget->currentItem()->childCount(), 0);
    // Setting the path that is already shown is no change, so the handler stays at one call.
    tree.SetPath(inner);
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
}

TEST(FolderTree, APathThatIsNoFolderIsNotFound) {
    testing_support::TempFolder folder;
    WriteBytes("file", "x");
    platform::Window window("frmTest");
    platform::FolderTree tree(window, "Dir1");
    bool changed = false;
    tree.OnChange = [&] { changed = true; };
    EXPECT_EQ(ErrorOf([&] { tree.SetPath(folder.Path() + "/missing"); }),
              platform::err::PathNotFound);
    EXPECT_EQ(ErrorOf([&] { tree.SetPath(folder.Path() + "/file"); }), platform::err::PathNotFound);
    // A refused path must leave the view as it was: the handler has not run and the old path is
    // still reported.
    EXPECT_FALSE(changed);
    EXPECT_EQ(tree.Path(), folder.Path());
}

// A shown file list with five files, for tests that select by mouse, by keyboard and by method.
class FileListSelection : public ::testing::Test {
protected:
    FileListSelection() {
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            WriteBytes(name, "x");
        }
        // The list member was constructed, and read the folder, before the files above were
        // written; without this call it would still be empty.
        list.Refresh();
        // Clicks are aimed at the middle of a row, so the list needs enough room to lay out all
        // five rows.
        list.Move(0, 0, 3000, 3000);
        window.Show();
        QApplication::setActiveWindow(Find(window, "frmTest"));
    }

    // Gathers the names by index, so they come in the order of the list and not in the order of
    // selection.
    Names Selected() const {
        Names names;
        for (std::int32_t i = 0; i < list.ListCount(); ++i) {
            if (list.Selected(i)) {
                names.push_back(list.List(i));
            }
        }
        return names;
    }

    void ClickEntry(int row, Qt::KeyboardModifiers modifiers) {
        auto* widget = Find<QListWidget>(window, "File1");
        // visualItemRect() answers in the viewport's coordinates, so the click must go to the
        // viewport and not to the list widget around it.
        const QRect place = widget->visualItemRect(widget->item(row));
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, modifiers, place.center());
    }

    // The order of these members matters: the folder must be current before the list reads it, and
    // the window must exist before the list is put in it and outlive it.
    testing_support::TempFolder folder;
    platform::Window window{"frmTest"};
    platform::FileList list{window, "File1"};
};

TEST_F(FileListSelection, ShiftSelectsRangesCtrlAddsSingleEntriesCtrlASelectsAll) {
    // The plain click selects "b" and anchors the range, and the shift click on row 3 extends it
    // to "d". Ctrl then toggles single rows: it adds "a" and takes "c" out again.
    ClickEntry(1, Qt::NoModifier);
    ClickEntry(3, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (Names{"b", "c", "d"}));
    ClickEntry(0, Qt::ControlModifier);
    ClickEntry(2, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (Names{"a", "b", "d"}));
    QTest::keyClick(Find(window, "File1"), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (Names{"a", "b", "c", "d", "e"}));
}

TEST_F(FileListSelection, RefreshReadsTheFolderAgainAndKeepsTheSelectionOfFilesStillThere) {
    // Rows 1 and 3 are "b" and "d". After the refresh row 1 holds "bb", which must not inherit the
    // selection of "b", so the selection is carried over by name and not by row.
    list.SetSelected(1, true);
    list.SetSelected(3, true);
    std::filesystem::remove("b");
    WriteBytes("bb", "x");
    list.Refresh();
    EXPECT_EQ(Entries(list), (Names{"a", "bb", "c", "d", "e"}));
    EXPECT_EQ(Selected(), Names{"d"});
}

TEST_F(FileListSelection, AnotherPathShowsItsFilesWithNothingSelected) {
    list.SetSelected(0, true);
    std::filesystem::create_directory("sub");
    WriteBytes("sub/z", "x");
    list.SetPath(folder.Path() + "/sub");
    EXPECT_EQ(Entries(list), Names{"z"});
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(ErrorOf([&] { list.SetPath(folder.Path() + "/missing"); }),
              platform::err::PathNotFound);
    // Only "z" is listed, so index 1 is the first one past the end. It also shows that the failed
    // SetPath did not bring back the five files of the old folder. The casts discard results that
    // are not needed.
    EXPECT_EQ(ErrorOf([&] { static_cast<void>(list.List(1)); }),
              platform::err::InvalidPropertyValue);
    EXPECT_EQ(ErrorOf([&] { static_cast<void>(list.Selected(-1)); }),
              platform::err::InvalidPropertyValue);
}

// The list is not limited to what a 16-bit count could hold.
TEST(FileList, AFolderOfFortyThousandFilesIsListedWhole) {
    testing_support::TempFolder folder(testing_support::TempFolder::Place::InMemory);
    // Above 32767, the largest signed 16-bit value. The last index, 39999, would wrap to -25537 in
    // 16 bits.
    constexpr int kFiles = 40000;
    testing_support::MakeNumberedFiles(kFiles, "");
    platform::Window window("frmTest");
    platform::FileList list(window, "File1");
    ASSERT_EQ(list.ListCount(), kFiles);
    EXPECT_EQ(list.List(kFiles - 1), "f39999");
    list.SetSelected(kFiles - 1, true);
    EXPECT_TRUE(list.Selected(kFiles - 1));
    // An index cut down to the 16-bit maximum would have selected this row instead of the last
    // one.
    EXPECT_FALSE(list.Selected(32767));
}

// The what field becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores; name holds raw bytes and shown the text expected for them.
struct RenderingCase {
    const char* what;
    std::string name;
    std::string shown;
};

class Renderings : public ::testing::TestWithParam<RenderingCase> {};

TEST_P(Renderings, ValidUtf8ShowsAsItIsOtherBytesAndControlsAsEscapes) {
    EXPECT_EQ(platform::DisplayName(GetParam().name), GetParam().shown);
}

// Each byte that is not part of valid UTF-8 gets an escape of its own: the euro sign needs three
// bytes, so its first two alone give two escapes. A valid byte after a bad one is kept, as the "A"
// after \xc3. That literal is split because a hex escape would otherwise take in the "A" as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Table, Renderings,
    ::testing::Values(RenderingCase{"plain", "plain.txt", "plain.txt"},
                      RenderingCase{"utf8", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
                                    "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
                      RenderingCase{"latin1", "caf\xe9.bin", "caf\\xE9.bin"},
                      RenderingCase{"lone_ff", "\xff.bin", "\\xFF.bin"},
                      RenderingCase{"real_replacement_mark", "\xef\xbf\xbd.bin",
                                    "\xef\xbf\xbd.bin"},
                      RenderingCase{"line_break_and_tab", "a\nb\tc\x7f", "a\\x0Ab\\x09c\\x7F"},
                      RenderingCase{"overlong_slash", "\xc0\xaf", "\\xC0\\xAF"},
                      RenderingCase{"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
                      RenderingCase{"beyond_unicode", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                      RenderingCase{"cut_short", "\xe2\x82", "\\xE2\\x82"},
                      RenderingCase{"stray_continuation", "a\x80z", "a\\x80z"},
                      RenderingCase{"lead_then_ascii",
                                    "\xc3"
                                    "A",
                                    "\\xC3"
                                    "A"}),
    [](const auto& param) { return std::string(param.param.what); });

// Names that are not UTF-8 beside one that really holds the replacement mark, which a
// rendering through text would make of them.
class OddNames : public ::testing::Test {
protected:
    // Writes three files and a folder side by side, and one more file with an invalid byte inside
    // that folder, so that both a path and an entry below it can be checked.
    OddNames() {
        for (const auto& name : {kLatin1, kLoneFF, kReplacement}) {
            WriteBytes(name, "x");
        }
        std::filesystem::create_directory(folder.Path() + "/" + kFolder);
        WriteBytes(std::string(kFolder) + "/inside\xfe", "x");
    }
    ~OddNames() override { EXPECT_EQ(platform::TakeHandlerFailure(), nullptr); }

    // In UTF-8 the byte E9 opens a sequence of three bytes, which the following dot does not
    // continue, so it is invalid here.
    static constexpr const char* kLatin1 = "caf\xe9.bin";
    static constexpr const char* kLoneFF = "\xff.bin";
    // Valid UTF-8 for U+FFFD. A lossy decoding would turn kLoneFF into exactly this name, and the
    // two files could no longer be told apart.
    static constexpr const char* kReplacement = "\xef\xbf\xbd.bin";
    static constexpr const char* kFolder = "caf\xe9";

    testing_support::TempFolder folder;
    platform::Window window{"frmTest"};
};

TEST_F(OddNames, TheFileListKeepsEachNamesBytesAndShowsItsRendering) {
    platform::FileList list(window, "File1");
    const Names entries = Entries(list);
    ASSERT_EQ(entries.size(), 3u);
    // Compared as sets, because this test is about the bytes of the names and not about their
    // order.
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()),
              (std::set<std::string>{kLatin1, kLoneFF, kReplacement}));
    // Each row shows its own name's rendering, written out here.
    const std::map<std::string, std::string> shown = {
        {kLatin1, "caf\\xE9.bin"}, {kLoneFF, "\\xFF.bin"}, {kReplacement, "\xef\xbf\xbd.bin"}};
    auto* widget = Find<QListWidget>(window, "File1");
    ASSERT_EQ(widget->count(), 3);
    for (int i = 0; i < widget->count(); ++i) {
        // Row i of the widget and entry i of the list must stand for the same file, which ties
        // each rendering to its bytes.
        EXPECT_EQ(widget->item(i)->text().toStdString(),
                  shown.at(entries[static_cast<std::size_t>(i)]));
    }

    // The selection follows the bytes through a refresh, not the rendering.
    const auto loneFF = std::find(entries.begin(), entries.end(), kLoneFF) - entries.begin();
    list.SetSelected(static_cast<std::int32_t>(loneFF), true);
    list.Refresh();
    Names selected;
    for (std::int32_t i = 0; i < list.ListCount(); ++i) {
        if (list.Selected(i)) {
            selected.push_back(list.List(i));
        }
    }
    EXPECT_EQ(selected, Names{kLoneFF});
}

TEST_F(OddNames, AFolderOfSuchANameIsEnteredFromTheTreeByItsBytes) {
    platform::FolderTree tree(window, "Dir1");
    platform::FileList list(window, "File1");
    // The path passes from tree to list as raw bytes. If the tree handed on its rendering instead,
    // the list would be asked for a folder that does not exist.
    tree.OnChange = [&] { list.SetPath(tree.Path()); };
    window.Show();
    QApplication::setActiveWindow(Find(window, "frmTest"));

    auto* widget = Find<QTreeWidget>(window, "Dir1");
    // The widget holds only the rendering, so the item is looked up by its escaped text, while
    // tree.Path() is expected to give the real bytes.
    const auto found = widget->findItems("caf\\xE9", Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    widget->setFocus();
    widget->setCurrentItem(found[0]);
    QTest::keyClick(widget, Qt::Key_Return);

    EXPECT_EQ(tree.Path(), folder.Path() + "/" + kFolder);
    EXPECT_EQ(widget->currentItem()->text(0).toStdString(), "caf\\xE9");
    EXPECT_EQ(Entries(list), Names{"inside\xfe"});
    EXPECT_EQ(Find<QListWidget>(window, "File1")->item(0)->text().toStdString(), "inside\\xFE");
}

TEST_F(OddNames, ADriveOfSuchANameIsPickedByItsBytes) {
    const std::string stick = folder.Path() + "/" + kFolder;
    platform::OverrideDrives({stick});
    platform::DriveList drives(window, "Drive1");
    auto* box = Find<QComboBox>(window, "Drive1");
    // The root is listed besides the overridden volume, which puts the stick at index 1.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(1).toStdString(), folder.Path() + "/caf\\xE9");
    // The path of a file on the volume is enough: the drive chosen is the volume that holds it.
    drives.SetDrive(stick + "/inside\xfe");
    EXPECT_EQ(drives.Drive(), stick);
    EXPECT_EQ(box->currentIndex(), 1);
    // This fixture's destructor does not reset the drives, so it is done here; later tests would
    // otherwise see a volume whose folder is gone.
    platform::OverrideDrives({});
}

// A folder deeper than a path the system takes in one call.
class DeepFolder : public ::testing::Test {
protected:
    // Enters the deep folder first, so that "kept" and "below" can be made by short relative
    // names; their full paths would be too long for one system call. It then goes back, so each
    // test starts in the temporary folder. The folder member is declared before deep and so
    // already exists when the deep folder is made.
    DeepFolder() : deep(testing_support::MakeDeepFolder(5000)) {
        platform::ChangeFolder(deep);
        WriteBytes("kept", "x");
        std::filesystem::create_directory("below");
        platform::ChangeFolder(folder.Path());
    }
    ~DeepFolder() override { EXPECT_EQ(platform::TakeHandlerFailure(), nullptr); }

    testing_support::TempFolder folder;
    std::string deep;
};

TEST_F(DeepFolder, IsEnteredListedAndShownThroughFolderDescriptors) {
    // Linux limits a path given to a system call to 4096 bytes. With a shorter path the checks
    // below would pass without testing anything special.
    ASSERT_GT(deep.size(), 4096u);
    EXPECT_TRUE(platform::LeadsToFolder(deep));
    EXPECT_FALSE(platform::LeadsToFolder(deep + "/kept"));
    EXPECT_EQ(platform::ListFiles(deep), Names{"kept"});
    EXPECT_EQ(platform::ListSubfolders(deep), Names{"below"});

    platform::ChangeFolder(deep + "/below");
    EXPECT_EQ(platform::CurrentFolder(), deep + "/below");
    // The ".." is resolved: the current folder is reported as the parent itself, without
    // "/below/.." at its end.
    platform::ChangeFolder(deep + "/below/..");
    EXPECT_EQ(platform::CurrentFolder(), deep);

    platform::Window window("frmTest");
    platform::FolderTree tree(window, "Dir1");
    platform::FileList list(window, "File1");
    // Both views take up the current folder, which is the deep one since the step above.
    EXPECT_EQ(tree.Path(), deep);
    EXPECT_EQ(Entries(list), Names{"kept"});
    auto* widget = Find<QTreeWidget>(window, "Dir1");
    ASSERT_EQ(widget->currentItem()->childCount(), 1);
    EXPECT_EQ(widget->currentItem()->child(0)->text(0), "below");
    tree.SetPath(deep + "/below");
    EXPECT_EQ(widget->currentItem()->text(0), "below");
}

TEST_F(DeepFolder, WhatIsNotThereFailsWithTheNumbersOfAShortPath) {
    EXPECT_EQ(ErrorOf([&] { platform::ChangeFolder(deep + "/missing"); }),
              platform::err::PathNotFound);
    EXPECT_EQ(ErrorOf([&] { platform::ChangeFolder(deep + "/kept"); }),
              platform::err::PathNotFound);
    EXPECT_EQ(ErrorOf([&] { static_cast<void>(platform::ListFiles(deep + "/missing")); }),
              platform::err::PathNotFound);
    // A single name of 300 bytes is over the usual Linux limit of 255 for one name, so it is
    // refused as a bad name and not as a missing folder.
    EXPECT_EQ(ErrorOf([&] { platform::ChangeFolder(deep + "/" + std::string(300, 'n')); }),
              platform::err::BadFileName);
    // None of the failed changes may leave the process partway down the long path.
    EXPECT_EQ(platform::CurrentFolder(), folder.Path());
}

// Volumes named by the test: a drive's root is a plain folder here.
class Drives : public ::testing::Test {
protected:
    Drives() {
        std::filesystem::create_directories("media/stick/photos");
        std::filesystem::create_directories("other");
        stick = folder.Path() + "/media/stick";
        // Only the stick is named; the root is added by the listing itself.
        platform::OverrideDrives({stick});
    }
    // The override and the faults are set through free functions and belong to no object of the
    // test, so they have to be cleared for the tests that follow.
    ~Drives() override {
        platform::OverrideDrives({});
        platform::faults::Clear();
    }

    testing_support::TempFolder folder;
    std::string stick;
};

TEST_F(Drives, TheRootIsAlwaysADriveAndAPathBelongsToTheVolumeThatHoldsIt) {
    EXPECT_EQ(platform::Drives(), (Names{"/", stick}));
    EXPECT_EQ(platform::DriveOf(stick + "/photos"), stick);
    EXPECT_EQ(platform::DriveOf(stick), stick);
    // The name begins with the same text but is a sibling of the stick: a volume matches only at
    // the end of a whole path component.
    EXPECT_EQ(platform::DriveOf(stick + "-other"), "/");
    EXPECT_EQ(platform::DriveOf(folder.Path() + "/other"), "/");
}

TEST_F(Drives, ChangingDriveEntersItsRootUnlessTheCurrentFolderLiesOnIt) {
    platform::ChangeDrive(stick);
    EXPECT_EQ(platform::CurrentFolder(), stick);
    platform::ChangeFolder(stick + "/photos");
    // The current folder already lies on the stick, so it stays at "photos" and does not fall back
    // to the volume's root.
    platform::ChangeDrive(stick);
    EXPECT_EQ(platform::CurrentFolder(), stick + "/photos");
    // Although each path begins with "/", "photos" belongs to the stick, so this is a real change
    // of drive and enters the root.
    platform::ChangeDrive("/");
    EXPECT_EQ(platform::CurrentFolder(), "/");
}

TEST_F(Drives, AVolumeThatIsGoneIsNotReady) {
    std::filesystem::remove_all(stick);
    // The stick is still in the list of drives but its folder is gone, while "/nowhere" was never
    // listed. Both give the same error and leave the current folder alone.
    EXPECT_EQ(ErrorOf([&] { platform::ChangeDrive(stick); }), platform::err::DiskNotReady);
    EXPECT_EQ(ErrorOf([&] { platform::ChangeDrive("/nowhere"); }), platform::err::DiskNotReady);
    EXPECT_EQ(platform::CurrentFolder(), folder.Path());
}

TEST_F(Drives, TheDriveListRunsItsChangeOnlyForAnotherVolume) {
    platform::Window window("frmTest");
    platform::DriveList drives(window, "Drive1");
    Names changes;
    drives.OnChange = [&] { changes.push_back(drives.Drive()); };
    EXPECT_EQ(drives.Drive(), "/");
    // This folder lies on "/", already the current drive, so nothing is reported. The next call
    // moves to the stick and is reported, the one after names the same volume, and the last
    // returns to "/": two changes out of four calls.
    drives.SetDrive(folder.Path() + "/other");
    drives.SetDrive(stick + "/photos");
    drives.SetDrive(stick);
    drives.SetDrive("/");
    EXPECT_EQ(changes, (Names{stick, "/"}));
    EXPECT_EQ(Find<QComboBox>(window, "Drive1")->count(), 2);
}

TEST_F(Drives, PickingAVolumeInTheListChangesTheDrive) {
    platform::Window window("frmTest");
    platform::DriveList drives(window, "Drive1");
    Names changes;
    drives.OnChange = [&] { changes.push_back(drives.Drive()); };
    window.Show();
    QApplication::setActiveWindow(Find(window, "frmTest"));
    auto* box = Find<QComboBox>(window, "Drive1");
    box->setFocus();
    // The list starts at "/", index 0, so one key press down reaches the stick at index 1. The
    // change comes from the user's side of the widget here, not from SetDrive.
    QTest::keyClick(box, Qt::Key_Down);
    EXPECT_EQ(changes, Names{stick});
    EXPECT_EQ(box->currentText().toStdString(), stick);
    EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
}

}  // namespace
