/*
 * Checks the hex and text dump of a file, in which brackets mark what a trim would drop. The tests
 * climb in three steps: Code::PreviewText on ends made up in memory, then ReadEnds and
 * Code::PreviewOfFile on real files, and last the window that frmMain opens and keeps in step with
 * its selection and options. Files are written and looked up by relative names, so a TempFolder
 * has to exist before the first WriteBytes. The texts are compared as literals, so a change of
 * wording or spacing in the dump has to be made here as well.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <string>

#include "platform/events.h"
#include "platform/folder.h"
#include "support/dialogs.h"
#include "support/find_widget.h"
#include "support/temp_folder.h"
#include "ui/frm_main.h"
#include "ui/preview_text.h"
#include "ui/start_rule.h"

namespace {

using testing_support::Find;
using testing_support::PatternBytes;
using testing_support::WriteBytes;

// One full row of 16 bytes and a second of 4, so that marks can fall in either row or in both.
constexpr const char* kTwenty = "ABCDEFGHIJKLMNOPQRST";

// Puts the whole content in the head and leaves the tail empty, the shape that PreviewText heads
// with "All 20 bytes" instead of a first and a last part.
platform::FileEnds EndsOf(const std::string& bytes) {
    return {static_cast<std::int64_t>(bytes.size()), bytes, "", 0};
}

// skip and crop are the text of the two fields, not numbers, so that input such as "-1" or "1e3"
// can be tried too. The name ends up in the test's name, where only letters, digits and
// underscores may stand.
struct MarkCase {
    const char* name;
    const char* skip;
    const char* crop;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MarkCase; without it a failure would print the struct as raw bytes.
void PrintTo(const MarkCase& c, std::ostream* out) {
    *out << c.name;
}

class MarkedBytes : public ::testing::TestWithParam<MarkCase> {};

// The bytes the trim would drop stand between [ and ], in hex and as text, by the trim's own
// rule: nothing is marked where the run would leave the file alone.
TEST_P(MarkedBytes, AreThoseTheTrimWouldDrop) {
    const auto& c = GetParam();
    EXPECT_EQ(Code::PreviewText("f.dat", EndsOf(kTwenty), c.skip, c.crop), c.expected);
}

// The skip comes first and the crop counts from what is left: in "both", 20 - 15 = 5 bytes remain,
// the 2 at offsets 15 and 16 are kept, and 17 to 19 are dropped. A crop of 0 cuts nothing. In the
// hex column a bracket takes the place of a space, which keeps the columns aligned; in the text
// column it is added.
INSTANTIATE_TEST_SUITE_P(
    Options, MarkedBytes,
    ::testing::Values(
        MarkCase{"skip", "1", "0",
                 "\"f.dat\": 20 bytes\n"
                 "After the trim: 19 bytes.\n"
                 "The bytes between [ and ] would be dropped.\n"
                 "\n"
                 "All 20 bytes:\n"
                 "00000000 [41]42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  [A]BCDEFGHIJKLMNOP\n"
                 "00000010  51 52 53 54                                      QRST\n"},
        MarkCase{"crop", "0", "17",
                 "\"f.dat\": 20 bytes\n"
                 "After the trim: 17 bytes.\n"
                 "The bytes between [ and ] would be dropped.\n"
                 "\n"
                 "All 20 bytes:\n"
                 "00000000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP\n"
                 "00000010  51[52 53 54]                                     Q[RST]\n"},
        MarkCase{"both", "15", "2",
                 "\"f.dat\": 20 bytes\n"
                 "After the trim: 2 bytes.\n"
                 "The bytes between [ and ] would be dropped.\n"
                 "\n"
                 "All 20 bytes:\n"
                 "00000000 [41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f]50  "
                 "[ABCDEFGHIJKLMNO]P\n"
                 "00000010  51[52 53 54]                                     Q[RST]\n"},
        MarkCase{"aborted", "20", "0",
                 "\"f.dat\": 20 bytes\n"
                 "Start would leave it as it is and log \"aborted\": it is not longer than the "
                 "20 bytes to skip.\n"
                 "\n"
                 "All 20 bytes:\n"
                 "00000000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP\n"
                 "00000010  51 52 53 54                                      QRST\n"},
        MarkCase{"not_truncated", "4", "17",
                 "\"f.dat\": 20 bytes\n"
                 "Start would log \"not truncated\": 16 bytes remain after the skip, fewer than "
                 "the 17 to crop to, so only the skip applies. After the trim: 16 bytes.\n"
                 "The bytes between [ and ] would be dropped.\n"
                 "\n"
                 "All 20 bytes:\n"
                 "00000000 [41 42 43 44]45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  [ABCD]EFGHIJKLMNOP\n"
                 "00000010  51 52 53 54                                      QRST\n"},
        MarkCase{"crop_no_number", "0", "1e3",
                 "\"f.dat\": 20 bytes\n"
                 "\"Crop file length to\" holds no whole number.\n"
                 "\n"
                 "All 20 bytes:\n"
                 "00000000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP\n"
                 "00000010  51 52 53 54                                      QRST\n"},
        MarkCase{"no_number", "-1", "0",
                 "\"f.dat\": 20 bytes\n"
                 "\"Skip bytes before number\" holds no whole number from 0 to 2147483647.\n"
                 "\n"
                 "All 20 bytes:\n"
                 "00000000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50  ABCDEFGHIJKLMNOP\n"
                 "00000010  51 52 53 54                                      QRST\n"}),
    [](const auto& test) { return std::string(test.param.name); });

// Only printable ASCII shows as itself in the text column.
TEST(Preview, BytesThatAreNoPrintableTextShowAsDots) {
    // 0x20 and 0x7e are the first and last printable characters, and 0x1f and 0x7f their
    // neighbours outside the range. Skipping 4 of 5 bytes also brings out the singular "1 byte".
    EXPECT_EQ(Code::PreviewText("p", EndsOf("\x1f\x20\x7e\x7f\x80"), "4", "0"),
              "\"p\": 5 bytes\n"
              "After the trim: 1 byte.\n"
              "The bytes between [ and ] would be dropped.\n"
              "\n"
              "All 5 bytes:\n"
              "00000000 [1f 20 7e 7f]80                                   [. ~.].\n");
}

// A file longer than both ends shows each apart, at its own offsets; bytes that are no
// printable text show as dots.
TEST(Preview, ALongFileShowsItsFirstAndLastBytesAtTheirOffsets) {
    testing_support::TempFolder folder;
    std::string bytes(100000, 'x');
    bytes[0] = '\0';
    bytes[99999] = '\n';
    WriteBytes("big", bytes);
    // Skipping 1 leaves 99999 bytes and cropping to 99998 drops one more, so exactly the two odd
    // bytes set above, at offsets 0 and 99999, must be marked.
    const std::string text = Code::PreviewOfFile(folder.Path(), "big", "1", "99998");
    EXPECT_NE(text.find("\"big\": 100000 bytes\nAfter the trim: 99998 bytes.\n"),
              std::string::npos);
    EXPECT_NE(text.find("First 256 bytes:\n00000000 [00]78 78"), std::string::npos) << text;
    // The last 256 bytes start at 100000 - 256 = 99744, which is 0x185a0.
    EXPECT_NE(text.find("Last 256 bytes:\n000185a0  78 78"), std::string::npos) << text;
    // 0x186a0 is 100000, the offset just after the last byte.
    EXPECT_EQ(text.find("000186a0"), std::string::npos);  // nothing past the end
    EXPECT_NE(text.find("00018690  78 78 78 78 78 78 78 78 78 78 78 78 78 78 78[0a] "
                        "xxxxxxxxxxxxxxx[.]\n"),
              std::string::npos)
        << text;
}

// At most a few KiB are read, leaving the file's times as they were; a FIFO is refused at once
// rather than waited on, and a file that cannot be read is said to be so.
TEST(Preview, ReadsLittleWaitsForNothingAndSaysWhatCannotBeRead) {
    testing_support::TempFolder folder;
    WriteBytes("big", PatternBytes(1u << 20));
    // A time of last access before the last change: any read would set it anew.
    const timespec times[2] = {{1000000000, 0}, {1100000000, 0}};
    // The first entry is the time of access, the second that of modification. This has to follow
    // WriteBytes, which would set them again.
    ASSERT_EQ(::utimensat(AT_FDCWD, "big", times, 0), 0);
    const platform::FileEnds ends = platform::Folder::Current().ReadEnds("big", Code::PreviewBytes);
    struct stat after {};
    ASSERT_EQ(::stat("big", &after), 0);
    EXPECT_EQ(after.st_atim.tv_sec, 1000000000) << "the preview changed the time of last access";
    EXPECT_EQ(ends.length, 1 << 20);
    EXPECT_EQ(ends.head, PatternBytes(1u << 20).substr(0, 256));
    // The file has 1048576 bytes, so the tail starts at 1048320. PatternBytes is called anew for
    // the expected bytes and must give the same ones for the same length.
    EXPECT_EQ(ends.tail, PatternBytes(1u << 20).substr((1u << 20) - 256));
    EXPECT_EQ(ends.tailOffset, (1 << 20) - 256);

    // Nobody holds the other end, so an ordinary blocking open for reading would hang the test
    // instead of failing it.
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
    EXPECT_EQ(Code::PreviewOfFile(folder.Path(), "fifo", "0", "0"),
              "\"fifo\" cannot be read: it is no plain file.\n");
    EXPECT_EQ(Code::PreviewOfFile(folder.Path(), "gone", "0", "0"),
              "\"gone\" cannot be read: No such file or directory.\n");
    // A link to itself can never be resolved, which gives ELOOP. The reasons in these messages are
    // the system's own error texts, so they depend on the C library and its language.
    ASSERT_EQ(::symlink("loop", "loop"), 0);
    EXPECT_EQ(Code::PreviewOfFile(folder.Path(), "loop", "0", "0"),
              "\"loop\" cannot be read: Too many levels of symbolic links.\n");
    // Root may read a file whatever its mode, so the refusal can only be seen as another user.
    if (::geteuid() != 0) {
        WriteBytes("locked", "x");
        ASSERT_EQ(::chmod("locked", 0), 0);
        EXPECT_EQ(Code::PreviewOfFile(folder.Path(), "locked", "0", "0"),
                  "\"locked\" cannot be read: Permission denied.\n");
    }
}

// The window comes up beside the main one on Ctrl+P and follows the selection and the options
// as they change.
TEST(Preview, FollowsTheSelectionAndTheOptions) {
    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;  // none expected
    WriteBytes("one", "0123456789");
    WriteBytes("two", "abc");
    // Declared after the folder and the dialogs, so it is destroyed before them.
    frmMain form;
    form.Form.Show();
    Code::UpdateStartEnabled(form);
    form.RefreshFiles();
    QWidget* list = Find(form.Form, "File1");
    // A shortcut is matched against the active window and the widget with the focus, so both are
    // set before the key is sent.
    QApplication::setActiveWindow(Find(form.Form, "frmMain"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_P, Qt::ControlModifier);
    // An ASSERT, because the lines below reach through Preview.
    ASSERT_TRUE(form.Preview && form.Preview->Form.Visible());
    // The preview must start at the main window's right edge or beyond, with a leeway of 15.
    EXPECT_GE(form.Preview->Form.Left(), form.Form.Left() + form.Form.Width() - 15);
    // Reads the text afresh at each call. The test itself runs no event loop between a change and
    // its check, so the preview has to be up to date without one.
    const auto shown = [&] { return form.Preview->txtBytes.Text(); };
    EXPECT_EQ(shown(), "No file selected.\n");

    form.File1.SetSelected(0, true);
    // 43 is the length of the expected text and has to change with it. The empty line straight
    // after the sizes shows that no brackets are announced while neither option is on.
    EXPECT_EQ(shown().substr(0, 43), "\"one\": 10 bytes\nAfter the trim: 10 bytes.\n\n");
    form.chkSkip.SetValue(1);  // the field offers 1024: more than the file holds
    EXPECT_NE(shown().find("log \"aborted\""), std::string::npos) << shown();
    form.txtStart.SetText("4");
    EXPECT_NE(shown().find("00000000 [30 31 32 33]34"), std::string::npos) << shown();
    // Row 0 stays selected, and the preview keeps to the first selected file in the list, not the
    // latest one chosen.
    form.File1.SetSelected(1, true);
    EXPECT_EQ(shown().substr(0, 47), "The first of 2 selected files.\n\"one\": 10 bytes\n");
    form.File1.SetSelected(0, false);
    // Only "two" is still selected; its 3 bytes are fewer than the 4 to skip.
    EXPECT_NE(shown().find("\"two\": 3 bytes\nStart would leave it as it is"), std::string::npos);
    // Asked last, so that it covers the handlers run by the steps above.
    EXPECT_EQ(platform::TakeHandlerFailure(), nullptr);
}

}  // namespace
