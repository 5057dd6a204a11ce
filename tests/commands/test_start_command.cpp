#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "commands/start_command.h"
#include "platform/controls.h"
#include "platform/current_folder.h"
#include "platform/faults.h"
#include "platform/progress.h"
#include "platform/views.h"
#include "platform/window.h"
#include "support/dialogs.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"
#include "trim/ahead_copies.h"
#include "trim/trim.h"

namespace {

using platform::PromptAnswer;
using testing_support::Exists;
using testing_support::kNotCropped;
using testing_support::kProcessed;
using testing_support::LogLine;
using testing_support::PatternBytes;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// A folder of files, listed in a file list beside the two option fields.
class StartCommand : public ::testing::Test {
protected:
    using Place = testing_support::TempFolder::Place;
    explicit StartCommand(Place place = Place::TemporaryFolder) : folder(place) {}
    ~StartCommand() override {
        platform::faults::Clear();
        Code::SetFilesAtOnce(0);
    }

    // Makes the files (name, size), then lists them.
    void MakeFiles(const std::vector<std::pair<std::string, std::size_t>>& files) {
        unsigned seed = 0;
        for (const auto& [name, size] : files) {
            contents[name] = PatternBytes(size, ++seed);
            WriteBytes(name, contents[name]);
        }
        File1.Refresh();
    }

    void Select(const std::vector<std::string>& names) {
        for (std::int32_t i = 0; i < File1.ListCount(); ++i) {
            if (std::find(names.begin(), names.end(), File1.List(i)) != names.end()) {
                File1.SetSelected(i, true);
            }
        }
    }

    // Six files a to f, each over 2 MiB and so copied ahead, selected, four copied at once.
    std::vector<std::string> SelectSixFilesCopiedFourAtOnce() {
        const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f"};
        std::vector<std::pair<std::string, std::size_t>> files;
        for (std::size_t i = 0; i < names.size(); ++i) {
            files.emplace_back(names[i], (2u << 20) + 100 * i);
        }
        MakeFiles(files);
        Select(names);
        Code::SetFilesAtOnce(4);
        return names;
    }

    void Run(const std::string& skip, const std::string& crop) {
        txtStart.SetText(skip);
        txtLength.SetText(crop);
        Code::ProcessSelection(File1, txtStart, txtLength);
    }

    bool Untouched(const std::string& name) const {
        return ReadBytes(name) == contents.at(name) && !Exists(name + ".bak");
    }

    std::string OnlyDialog() const {
        EXPECT_EQ(dialogs.Shown().size(), 1u);
        return dialogs.Shown().empty()
                   ? ""
                   : dialogs.Shown().front().title + ": " + dialogs.Shown().front().text;
    }

    testing_support::TempFolder folder;
    testing_support::ScriptedDialogs dialogs;
    platform::Window window{"frmTest"};
    platform::FileList File1{window, "File1"};
    platform::TextField txtStart{window, "txtStart"};
    platform::TextField txtLength{window, "txtLength"};
    std::map<std::string, std::string> contents;
};

TEST_F(StartCommand, ThreeSelectedFilesAmongTenAreProcessedInListOrderThenDone) {
    std::vector<std::pair<std::string, std::size_t>> files;
    for (int i = 0; i < 10; ++i) {
        files.push_back({"file" + std::to_string(i), 100});
    }
    MakeFiles(files);
    Select({"file7", "file2", "file5"});
    dialogs.Answer(PromptAnswer::Ok);
    Run("10", "0");

    EXPECT_EQ(OnlyDialog(), "Done!: Done");
    EXPECT_EQ(dialogs.Shown().front().buttons, platform::DialogButtons::Ok);
    EXPECT_EQ(dialogs.Shown().front().icon, platform::DialogIcon::None);
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("file2", kProcessed) + LogLine("file5", kProcessed) +
                                          LogLine("file7", kProcessed));
    for (const auto& [name, bytes] : contents) {
        const bool picked = name == "file2" || name == "file5" || name == "file7";
        EXPECT_EQ(ReadBytes(name), picked ? bytes.substr(10) : bytes) << name;
        EXPECT_EQ(Exists(name + ".bak"), picked) << name;
    }
}

TEST_F(StartCommand, NoSelectionChangesNothingAndSaysSo) {
    MakeFiles({{"a", 50}, {"b", 50}});
    dialogs.Answer(PromptAnswer::Ok);
    Run("10", "20");
    EXPECT_EQ(OnlyDialog(), "Duh!: You haven't selected any files");
    EXPECT_EQ(dialogs.Shown().front().buttons, platform::DialogButtons::Ok);
    EXPECT_TRUE(Untouched("a"));
    EXPECT_TRUE(Untouched("b"));
    EXPECT_FALSE(Exists("pelbo.log"));
}

TEST_F(StartCommand, AnEmptyFolderSaysNothingIsSelected) {
    dialogs.Answer(PromptAnswer::Ok);
    Run("abc", "0");  // the fields matter only for files to process
    EXPECT_EQ(OnlyDialog(), "Duh!: You haven't selected any files");
    EXPECT_FALSE(Exists("pelbo.log"));
}

TEST_F(StartCommand, SkipOnlyKeepsEverythingAfterTheSkipAndCropOnlyCutsFromTheFirstByte) {
    MakeFiles({{"a", 300}, {"b", 120}});
    Select({"a", "b"});
    dialogs.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    Run("100", "0");
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(100));
    EXPECT_EQ(ReadBytes("b"), contents["b"].substr(100));

    File1.Refresh();  // the list shows the trimmed files: trimming them again asks nothing
    Run("0", "150");
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(100, 150));
    EXPECT_EQ(ReadBytes("b"), contents["b"].substr(100));  // 20 bytes: not cut
}

// The trim sets the crop length to 0 for the short file; the next file reads the field anew.
TEST_F(StartCommand, ACropLengthBetweenTwoFileSizesCutsOnlyTheLongerOne) {
    MakeFiles({{"a-short", 1000}, {"b-long", 5000}});
    Select({"a-short", "b-long"});
    dialogs.Answer(PromptAnswer::Ok);
    Run("0", "2000");
    EXPECT_EQ(ReadBytes("pelbo.log"),
              LogLine("a-short", kNotCropped) + LogLine("b-long", kProcessed));
    EXPECT_EQ(ReadBytes("a-short"), contents["a-short"]);
    EXPECT_EQ(ReadBytes("b-long"), contents["b-long"].substr(0, 2000));
}

TEST_F(StartCommand, AFailingFileIsTriedAgainOnRetry) {
    MakeFiles({{"a", 100}, {"b", 100}});
    Select({"a", "b"});
    platform::faults::FailAt(platform::faults::Step::Rename, EACCES);
    dialogs.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Ok);
    Run("1", "0");
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 70");
    EXPECT_EQ(dialogs.Shown()[0].buttons, platform::DialogButtons::RetryCancel);
    EXPECT_EQ(dialogs.Shown()[1].text, "Done");
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed) + LogLine("b", kProcessed));
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(1));
}

// A try that failed after finding the file shorter than the crop changed nothing the next try
// sees: Retry takes the options from the fields again, and the file is still "not truncated".
TEST_F(StartCommand, ARetryOfAFileShorterThanTheCropStillLeavesItUncut) {
    MakeFiles({{"a-short", 1000}, {"b-long", 5000}});
    Select({"a-short", "b-long"});
    platform::faults::FailAt(platform::faults::Step::Rename, EACCES);
    dialogs.Answer(PromptAnswer::Retry).Answer(PromptAnswer::Ok);
    Run("1", "2000");
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 70");
    EXPECT_EQ(ReadBytes("pelbo.log"),
              LogLine("a-short", kNotCropped) + LogLine("b-long", kProcessed));
    EXPECT_EQ(ReadBytes("a-short"), contents["a-short"].substr(1));
    EXPECT_EQ(ReadBytes("b-long"), contents["b-long"].substr(1, 2000));
}

TEST_F(StartCommand, CancelForAFailingFileLeavesItAsItWasAndGoesOnWithTheNext) {
    MakeFiles({{"a", 100}, {"b", 100}});
    Select({"a", "b"});
    platform::faults::FailAt(platform::faults::Step::Write, ENOSPC);
    dialogs.Answer(PromptAnswer::Cancel).Answer(PromptAnswer::Ok);
    Run("1", "0");
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 61");
    EXPECT_EQ(dialogs.Shown()[1].title, "Done!");
    EXPECT_TRUE(Untouched("a"));
    EXPECT_EQ(ReadBytes("b"), contents["b"].substr(1));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("b", kProcessed));
}

// Another run of the program holds the lock of "a": the user hears of it and the file is left
// to that run; once it is done, Retry trims the file.
TEST_F(StartCommand, AFileAnotherRunIsTrimmingIsLeftAloneUntilRetry) {
    MakeFiles({{"a", 100}, {"b", 100}});
    Select({"a", "b"});
    const int otherRun = ::open("a", O_RDONLY);
    ASSERT_EQ(::flock(otherRun, LOCK_EX | LOCK_NB), 0);
    dialogs.Answer(PromptAnswer::Cancel).Answer(PromptAnswer::Ok);
    Run("1", "0");
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 55");
    EXPECT_EQ(dialogs.Shown()[0].text, "File already open");
    EXPECT_EQ(dialogs.Shown()[0].buttons, platform::DialogButtons::RetryCancel);
    EXPECT_TRUE(Untouched("a"));
    EXPECT_EQ(ReadBytes("b"), contents["b"].substr(1));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("b", kProcessed));

    File1.Refresh();
    Select({"a"});
    // The other run ends while the dialog is up.
    std::vector<std::string> titles;
    platform::SetDialogResponder([&](const platform::DialogRequest& request) {
        titles.push_back(request.title);
        if (request.buttons == platform::DialogButtons::RetryCancel) {
            ::close(otherRun);
            return PromptAnswer::Retry;
        }
        return PromptAnswer::Ok;
    });
    Run("1", "0");
    EXPECT_EQ(titles, (std::vector<std::string>{"Error# 55", "Done!"}));
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(1));
    EXPECT_EQ(ReadBytes("a.bak"), contents["a"]);
}

// A file that is no longer what the list showed, trimmed or written since it was read, is
// trimmed again only on Yes: on No (the default) it stays as it is, with no log line, and the
// run goes on. A list read afresh asks nothing.
struct LaterChange {
    const char* name;
    std::function<void()> change;        // to "a", after the list was read
    std::optional<PromptAnswer> answer;  // to the question; none when it must not come
};

void SetModified(const char* name, std::time_t seconds) {
    const timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name, times, 0), 0);
}

class ListedFiles : public StartCommand, public ::testing::WithParamInterface<LaterChange> {};

TEST_P(ListedFiles, ThatChangedSinceTheListWasReadAreTrimmedAgainOnlyOnYes) {
    const auto& c = GetParam();
    MakeFiles({{"a", 100}, {"b", 100}});
    SetModified("a", 1'000'000'000);
    File1.Refresh();
    Select({"a", "b"});
    c.change();
    const std::string before = ReadBytes("a");
    const std::string logBefore = Exists("pelbo.log") ? ReadBytes("pelbo.log") : "";
    const std::optional<std::string> backupBefore =
        Exists("a.bak") ? std::optional(ReadBytes("a.bak")) : std::nullopt;
    if (c.answer) {
        dialogs.Answer(*c.answer);
    }
    dialogs.Answer(PromptAnswer::Ok);
    Run("10", "0");

    const bool asked = c.answer.has_value();
    ASSERT_EQ(dialogs.Shown().size(), asked ? 2u : 1u);
    if (asked) {
        const auto& question = dialogs.Shown().front();
        EXPECT_EQ(question.title, "Trim again");
        EXPECT_EQ(question.buttons, platform::DialogButtons::YesNoDefaultNo);
        EXPECT_NE(question.text.find("\"a\" has changed"), std::string::npos) << question.text;
    }
    EXPECT_EQ(dialogs.Shown().back().title, "Done!");
    const bool trimmed = !asked || *c.answer == PromptAnswer::Yes;
    EXPECT_EQ(ReadBytes("a"), trimmed ? before.substr(10) : before);
    if (trimmed) {
        EXPECT_EQ(ReadBytes("a.bak"), before);
    } else {
        EXPECT_EQ(Exists("a.bak") ? std::optional(ReadBytes("a.bak")) : std::nullopt, backupBefore);
    }
    EXPECT_EQ(ReadBytes("b"), contents["b"].substr(10));
    EXPECT_EQ(ReadBytes("pelbo.log"),
              logBefore + (trimmed ? LogLine("a", kProcessed) : "") + LogLine("b", kProcessed));
}

void TrimOnce(const char* name) {
    std::string fileName = name;
    std::int32_t skip = 10;
    std::int32_t crop = 0;
    Code::ProcessFile(fileName, skip, crop);
}

void ReplaceKeepingLengthAndTime(const char* name) {
    std::string bytes = ReadBytes(name);
    bytes[0] = static_cast<char>(bytes[0] ^ 1);
    WriteBytes("replacement", bytes);
    SetModified("replacement", 1'000'000'000);
    ASSERT_EQ(::rename("replacement", name), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListedFiles,
    ::testing::Values(
        LaterChange{"Unchanged", [] {}, std::nullopt},
        LaterChange{"TrimmedSinceAnsweredNo", [] { TrimOnce("a"); }, PromptAnswer::No},
        LaterChange{"TrimmedSinceAnsweredYes", [] { TrimOnce("a"); }, PromptAnswer::Yes},
        LaterChange{"Grown", [] { WriteBytes("a", ReadBytes("a") + "more"); }, PromptAnswer::No},
        LaterChange{"WrittenOnlyItsTime", [] { SetModified("a", 1'000'000'001); },
                    PromptAnswer::No},
        LaterChange{"AnotherFileOfTheSameLengthAndTime", [] { ReplaceKeepingLengthAndTime("a"); },
                    PromptAnswer::No}),
    [](const auto& test) { return std::string(test.param.name); });

// The run writes its lines into the log after the list was read: the log, selected with the
// other files, is still the file the list showed, and is trimmed without a question.
TEST_F(StartCommand, TheLogTheRunWritesToIsTrimmedWithoutAQuestion) {
    const std::string earlier = "an earlier line of the log\r\n";
    WriteBytes("pelbo.log", earlier);
    MakeFiles({{"a", 100}});
    Select({"a", "pelbo.log"});
    dialogs.Answer(PromptAnswer::Ok);
    Run("10", "0");
    EXPECT_EQ(OnlyDialog(), "Done!: Done");
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(10));
    EXPECT_EQ(ReadBytes("pelbo.log.bak"), earlier + LogLine("a", kProcessed));
    EXPECT_EQ(ReadBytes("pelbo.log"),
              (earlier + LogLine("a", kProcessed)).substr(10) + LogLine("pelbo.log", kProcessed));
}

// After a run the list is not read again: Start once more asks before each file it trimmed,
// and a list read afresh asks nothing.
TEST_F(StartCommand, ASecondStartOnTheSameListAsksAndAFreshListDoesNot) {
    MakeFiles({{"a", 100}, {"b", 100}});
    Select({"a", "b"});
    dialogs.Answer(PromptAnswer::Ok)
        .Answer(PromptAnswer::No)
        .Answer(PromptAnswer::No)
        .Answer(PromptAnswer::Ok);
    Run("10", "0");
    Run("10", "0");
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(10));
    EXPECT_EQ(ReadBytes("a.bak"), contents["a"]);
    EXPECT_EQ(ReadBytes("b.bak"), contents["b"]);
    EXPECT_EQ(dialogs.Pending(), 0u);

    File1.Refresh();
    dialogs.Answer(PromptAnswer::Ok);
    Run("10", "0");
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(20));
    EXPECT_EQ(ReadBytes("a.bak"), contents["a"].substr(10));
    ASSERT_EQ(dialogs.Shown().size(), 5u);  // no question before the last "Done!"
    EXPECT_EQ(dialogs.Shown().back().title, "Done!");
}

// Another run works in the folder: it holds the log's lock. Start says so before it changes
// anything; Retry, once that run has ended, trims the files.
TEST_F(StartCommand, ARunInAFolderAnotherRunWorksInIsRefusedUntilRetryAfterItsEnd) {
    MakeFiles({{"a", 100}, {"b", 100}});
    Select({"a", "b"});
    WriteBytes("pelbo.log", "");
    int otherRun = ::open("pelbo.log", O_WRONLY | O_APPEND);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(otherRun, F_OFD_SETLK, &whole), 0);
    dialogs.Answer(PromptAnswer::Cancel);
    Run("1", "0");
    ASSERT_EQ(dialogs.Shown().size(), 1u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Error# 55");
    EXPECT_EQ(dialogs.Shown()[0].buttons, platform::DialogButtons::RetryCancel);
    EXPECT_TRUE(Untouched("a"));
    EXPECT_TRUE(Untouched("b"));
    EXPECT_EQ(ReadBytes("pelbo.log"), "");

    std::vector<std::string> titles;
    platform::SetDialogResponder([&](const platform::DialogRequest& request) {
        titles.push_back(request.title);
        if (request.buttons == platform::DialogButtons::RetryCancel) {
            ::close(std::exchange(otherRun, -1));  // the other run ends while the dialog is up
            return PromptAnswer::Retry;
        }
        return PromptAnswer::Ok;
    });
    Run("1", "0");
    EXPECT_EQ(titles, (std::vector<std::string>{"Error# 55", "Done!"}));
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(1));
    EXPECT_EQ(ReadBytes("b"), contents["b"].substr(1));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed) + LogLine("b", kProcessed));
}

// The run keeps to the folder it started in: when the current folder changes while a dialog
// of the run is up, the later files are still those of the folder the run began in.
TEST_F(StartCommand, TheRunKeepsToItsFolderWhenTheCurrentFolderChanges) {
    MakeFiles({{"a", 100}, {"b", 100}});
    Select({"a", "b"});
    ASSERT_EQ(::mkdir("elsewhere", 0700), 0);
    WriteBytes("elsewhere/b", "not this one");
    Code::SetFilesAtOnce(1);  // the failure is for a's open, at its turn
    platform::faults::FailAt(platform::faults::Step::Length, EIO);
    bool moved = false;
    platform::SetDialogResponder([&](const platform::DialogRequest& request) {
        if (request.buttons == platform::DialogButtons::RetryCancel) {
            moved = ::chdir("elsewhere") == 0;
            return PromptAnswer::Cancel;
        }
        return PromptAnswer::Ok;
    });
    Run("1", "0");
    ASSERT_TRUE(moved);
    ASSERT_EQ(::chdir(".."), 0);
    EXPECT_TRUE(Untouched("a"));
    EXPECT_EQ(ReadBytes("b"), contents["b"].substr(1));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("b", kProcessed));
    EXPECT_EQ(ReadBytes("elsewhere/b"), "not this one");
    EXPECT_FALSE(Exists("elsewhere/b.bak"));
    EXPECT_FALSE(Exists("elsewhere/pelbo.log"));
}

TEST_F(StartCommand, AnUnexpectedErrorAnsweredNoGoesOnWithTheNextFile) {
    MakeFiles({{"a", 100}, {"b", 100}});
    Select({"a", "b"});
    Code::SetFilesAtOnce(1);  // the failure is for a's open, at its turn
    platform::faults::FailAt(platform::faults::Step::Length, EINVAL);  // 5: not a file error
    dialogs.Answer(PromptAnswer::No).Answer(PromptAnswer::Ok);
    Run("1", "0");
    ASSERT_EQ(dialogs.Shown().size(), 2u);
    EXPECT_EQ(dialogs.Shown()[0].title, "Unexpected Error");
    EXPECT_TRUE(Untouched("a"));
    EXPECT_EQ(ReadBytes("b"), contents["b"].substr(1));
}

// The names in the list are the files' bytes: a name that is not UTF-8 is trimmed and logged
// as it is, and never mistaken for one that renders the same.
TEST_F(StartCommand, NamesThatAreNotUtf8AreTrimmedAndLoggedByTheirBytes) {
    const std::string latin1 = "caf\xe9.bin";
    const std::string loneFF = "\xff.bin";
    const std::string replacement = "\xef\xbf\xbd.bin";  // what a rendering makes of \xff
    MakeFiles({{latin1, 100}, {loneFF, 100}, {replacement, 100}});
    Select({latin1, loneFF});
    dialogs.Answer(PromptAnswer::Ok);
    Run("10", "0");

    EXPECT_EQ(OnlyDialog(), "Done!: Done");
    EXPECT_EQ(ReadBytes(latin1), contents[latin1].substr(10));
    EXPECT_EQ(ReadBytes(latin1 + ".bak"), contents[latin1]);
    EXPECT_EQ(ReadBytes(loneFF), contents[loneFF].substr(10));
    EXPECT_EQ(ReadBytes(loneFF + ".bak"), contents[loneFF]);
    EXPECT_TRUE(Untouched(replacement));
    std::string log;
    for (std::int32_t i = 0; i < File1.ListCount(); ++i) {
        if (File1.Selected(i)) {
            log += LogLine(File1.List(i), kProcessed);
        }
    }
    EXPECT_EQ(ReadBytes("pelbo.log"), log);
    EXPECT_NE(log.find("\xff.bin\t\t\t"), std::string::npos);
    EXPECT_NE(log.find("caf\xe9.bin\t\t\t"), std::string::npos);
}

// A folder deeper than a path the system takes in one call is listed, entered and worked in.
TEST_F(StartCommand, FilesInAFolderDeeperThan4095BytesAreTrimmedThere) {
    const std::string deep = testing_support::MakeDeepFolder(5000);
    platform::ChangeFolder(deep);
    MakeFiles({{"a", 100}});
    platform::ChangeFolder(folder.Path());
    File1.SetPath(deep);
    ASSERT_EQ(File1.ListCount(), 1);
    File1.SetSelected(0, true);
    platform::ChangeFolder(deep);
    dialogs.Answer(PromptAnswer::Ok);
    Run("1", "0");

    EXPECT_EQ(OnlyDialog(), "Done!: Done");
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(1));
    EXPECT_EQ(ReadBytes("a.bak"), contents["a"]);
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed));
    EXPECT_EQ(platform::CurrentFolder(), deep);
}

// How a user may ask a run to stop: Cancel, Escape or the window's close button.
enum class StopBy { Cancel, Escape, Closing };

// The progress window shown from the first file and redrawn at every report, with a watcher
// that looks at it at each redraw and may press its Cancel.
class ProgressRun : public StartCommand {
protected:
    // Runs of several MiB each: in memory, not written to a disk.
    ProgressRun() : StartCommand(Place::InMemory) {
        platform::ProgressWindow::SetShowDelay(std::chrono::milliseconds(0));
        platform::ProgressWindow::SetRedrawInterval(std::chrono::milliseconds(0));
    }
    ~ProgressRun() override {
        watcher_->over = true;
        platform::ProgressWindow::SetShowDelay(std::chrono::milliseconds(500));
        platform::ProgressWindow::SetRedrawInterval(std::chrono::milliseconds(50));
    }

    struct Seen {
        std::string file;   // the first line: "File N of M"
        std::string name;   // the second: the name
        std::string bytes;  // the third: "X of Y bytes"
        int bar = -1;
        int barMaximum = 0;
    };

    // `watch` sees the window at every redraw until it returns true, having pressed Cancel or
    // not, or the window has gone. It runs from the window's own event handling, as a user's
    // click would.
    void Watch(std::function<bool(const Seen&)> watch) {
        watcher_->watch = std::move(watch);
        Poll(watcher_);
    }

    static void PressCancel() { Stop(StopBy::Cancel); }

    // Asks the run to stop as a user may.
    static void Stop(StopBy how) {
        QWidget* window = Window();
        switch (how) {
            case StopBy::Cancel:
                window->findChild<QPushButton*>("cmdCancel")->click();
                break;
            case StopBy::Escape:
                QApplication::setActiveWindow(window);
                QTest::keyClick(window, Qt::Key_Escape);
                break;
            case StopBy::Closing:
                window->close();
                break;
        }
    }

private:
    struct Watcher {
        std::function<bool(const Seen&)> watch;
        bool windowSeen = false;
        bool over = false;
    };

    static QWidget* Window() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() && widget->objectName() == "frmProgress") {
                return widget;
            }
        }
        return nullptr;
    }

    // The watcher is shared with the queued call, which may come after the test has ended.
    static void Poll(std::shared_ptr<Watcher> watcher) {
        QTimer::singleShot(0, [watcher] {
            QWidget* window = Window();
            if (watcher->over || (window == nullptr && watcher->windowSeen)) {
                return;
            }
            if (window == nullptr) {
                Poll(watcher);
                return;
            }
            watcher->windowSeen = true;
            Seen seen;
            const QStringList lines = window->findChild<QLabel*>("lblText")->text().split('\n');
            EXPECT_EQ(lines.size(), 3);
            seen.file = lines.value(0).toStdString();
            seen.name = lines.value(1).toStdString();
            seen.bytes = lines.value(2).toStdString();
            const auto* bar = window->findChild<QProgressBar*>("barRun");
            seen.bar = bar->value();
            seen.barMaximum = bar->maximum();
            if (!watcher->watch(seen)) {
                Poll(watcher);
            }
        });
    }

    std::shared_ptr<Watcher> watcher_ = std::make_shared<Watcher>();
};

// The copy of a large file stops at its next report; the file is back as it was.
TEST_F(ProgressRun, CancelInsideALargeFilePutsItBackAndEndsTheRunWithDone) {
    Code::SetFilesAtOnce(1);  // b is copied at its turn, while the window shows it
    MakeFiles({{"a", 100}, {"b", (5 << 20) + 3}, {"c", 100}});
    Select({"a", "b", "c"});
    std::vector<std::string> seenInB;
    int lastBar = -1;            // b, put back, is never shown as done
    constexpr int kBDone = 999;  // a and b of the three files' 5,243,083 bytes, in thousandths
    Watch([&](const Seen& seen) {
        if (!seenInB.empty()) {
            lastBar = seen.bar;
            return false;
        }
        if (seen.file != "File 2 of 3" || seen.bar == 0) {
            return false;  // b has not copied a byte yet
        }
        seenInB.push_back(seen.bytes);
        PressCancel();
        return false;
    });
    dialogs.Answer(PromptAnswer::Ok);
    Run("1", "0");

    ASSERT_EQ(seenInB.size(), 1u);
    EXPECT_LT(lastBar, kBDone);
    EXPECT_EQ(OnlyDialog(), "Done!: Done");
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(1));
    EXPECT_TRUE(Untouched("b"));
    EXPECT_TRUE(Untouched("c"));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed));
    EXPECT_EQ(testing_support::FolderEntries("."),
              (std::set<std::string>{"a", "a.bak", "b", "c", "pelbo.log"}));
}

// Cancel between two files: the one done stays done, the next does not start. Escape and
// closing the window are Cancel too.
class ProgressStop : public ProgressRun, public ::testing::WithParamInterface<StopBy> {};

TEST_P(ProgressStop, AsTheNextFileComesUpStopsBeforeIt) {
    MakeFiles({{"a", 3 << 20}, {"b", 100}, {"c", 100}});
    Select({"a", "b", "c"});
    Watch([&](const Seen& seen) {
        if (seen.file != "File 2 of 3") {
            return false;
        }
        Stop(GetParam());
        return true;
    });
    dialogs.Answer(PromptAnswer::Ok);
    Run("1", "0");

    EXPECT_EQ(OnlyDialog(), "Done!: Done");
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(1));
    EXPECT_TRUE(Untouched("b"));
    EXPECT_TRUE(Untouched("c"));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed));
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgressStop,
                         ::testing::Values(StopBy::Cancel, StopBy::Escape, StopBy::Closing));

// Cancel pressed as a file's last byte is reported: that file is done, the next does not start.
// A one-byte copy shows the whole file's share at that report.
TEST_F(ProgressRun, CancelAtAFilesLastReportKeepsItDone) {
    MakeFiles({{"a", 3 << 20}, {"b", 100}});
    Select({"a", "b"});
    std::vector<int> barsInA;
    constexpr int kADone = 999;  // all of a: its 3,145,728 of the 3,145,828 bytes, in thousandths
    Watch([&](const Seen& seen) {
        if (seen.file != "File 1 of 2") {
            return false;
        }
        barsInA.push_back(seen.bar);
        if (seen.bar < kADone) {
            return false;
        }
        PressCancel();
        return true;
    });
    dialogs.Answer(PromptAnswer::Ok);
    Run("0", "1");

    EXPECT_EQ(barsInA, (std::vector<int>{0, kADone}));
    EXPECT_EQ(OnlyDialog(), "Done!: Done");
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(0, 1));
    EXPECT_EQ(ReadBytes("a.bak"), contents["a"]);
    EXPECT_TRUE(Untouched("b"));
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("a", kProcessed));
}

// A file too short for the skip copies nothing, yet its length counts as done on the bar.
TEST_F(ProgressRun, AFileLeftAloneStillFillsItsShareOfTheBar) {
    MakeFiles({{"a", 1 << 20}, {"b", 100}});
    Select({"a", "b"});
    Seen last;
    Watch([&](const Seen& now) {
        last = now;
        return false;
    });
    dialogs.Answer(PromptAnswer::Ok);
    Run("200", "0");

    EXPECT_EQ(last.file, "File 2 of 2");
    ASSERT_GT(last.barMaximum, 0);
    EXPECT_EQ(last.bar, last.barMaximum);
    EXPECT_EQ(ReadBytes("a"), contents["a"].substr(200));
    EXPECT_TRUE(Untouched("b"));
}

// The bar counts the lengths of all the selected files as they were when the run started,
// whatever part of each is copied; the text names the file at work.
TEST_F(ProgressRun, TheBarCountsTheBytesOfTheWholeSelection) {
    const std::string odd = "caf\xe9.bin";
    MakeFiles({{"a", 3 << 20}, {odd, 1 << 20}, {"d", 4 << 20}, {"unselected", 100}});
    Select({"a", odd, "d"});
    const std::int64_t total = (3 << 20) + (1 << 20) + (4 << 20);
    std::vector<Seen> seen;
    Watch([&](const Seen& now) {
        seen.push_back(now);
        return false;
    });
    dialogs.Answer(PromptAnswer::Ok);
    Run("0", "1048576");  // a third of a, all of the second file, a quarter of d

    ASSERT_FALSE(seen.empty());
    const int maximum = seen.front().barMaximum;
    ASSERT_EQ(maximum, 1000);  // a step for each thousandth of the selection's bytes
    std::map<std::string, std::vector<int>> bars;  // by file line
    for (const Seen& now : seen) {
        bars[now.file].push_back(now.bar);
        if (now.file == "File 2 of 3") {
            EXPECT_EQ(now.name, "caf\\xE9.bin");
        }
    }
    ASSERT_EQ(bars.size(), 3u);
    // Each file starts where the files before it end, with their whole lengths counted.
    EXPECT_EQ(bars["File 1 of 3"].front(), 0);
    EXPECT_EQ(bars["File 2 of 3"].front(), 375);  // 3 of the 8 MiB
    EXPECT_EQ(bars["File 3 of 3"].front(), 500);  // 4 of them
    EXPECT_EQ(seen.back().bar, maximum);
    EXPECT_EQ(seen.back().bytes,
              QLocale().toString(static_cast<qlonglong>(total)).toStdString() + " of " +
                  QLocale().toString(static_cast<qlonglong>(total)).toStdString() + " bytes");
    for (const auto& [file, values] : bars) {
        EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << file;
    }
    EXPECT_EQ(ReadBytes(odd), contents[odd]);  // not cropped: its length was the crop length
}

// An error during a run, shown in a real message box with the progress window's usual delay
// and redraw interval: the progress window is up under the box, names the file the error is
// about, and stays under it past the delay after which it would come up by itself.
struct ErrorCase {
    const char* name;
    std::vector<std::string> files;  // all selected; the last one's backup cannot be removed
    const char* fileLine;
};

class ErrorDuringARun : public StartCommand, public ::testing::WithParamInterface<ErrorCase> {
protected:
    struct Seen {
        QString title;
        bool progressShown = false;
        bool boxOnTop = false;
        bool boxOwnedByProgress = false;
        QStringList progressText;
    };

    static QWidget* ProgressWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == "frmProgress") {
                return widget;
            }
        }
        return nullptr;
    }

    // Answers each box once it has been up for longer than the progress window's delay:
    // Cancel for an error, OK for the end; records what was on the screen then.
    void AnswerBoxes() {
        QObject::connect(&poll_, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            const auto now = std::chrono::steady_clock::now();
            if (box != nullptr && box != box_) {
                box_ = box;
                since_ = now;
            }
            if (box_ == nullptr || now - since_ < std::chrono::milliseconds(700)) {
                return;
            }
            QMessageBox* up = box_;
            box_ = nullptr;
            QWidget* progress = ProgressWindow();
            Seen shown;
            shown.title = up->windowTitle();
            shown.progressShown = progress != nullptr && progress->isVisible();
            shown.boxOnTop = QApplication::activeModalWidget() == up;
            shown.boxOwnedByProgress = progress != nullptr && up->parentWidget() == progress;
            if (progress != nullptr) {
                shown.progressText = progress->findChild<QLabel*>("lblText")->text().split('\n');
            }
            seen_.push_back(shown);
            QAbstractButton* answer = up->button(QMessageBox::Cancel);
            (answer != nullptr ? answer : up->button(QMessageBox::Ok))->click();
        });
        poll_.start(5);
    }

    QTimer poll_;
    QMessageBox* box_ = nullptr;
    std::chrono::steady_clock::time_point since_;
    std::vector<Seen> seen_;
};

TEST_P(ErrorDuringARun, ShowsOverTheProgressWindowThatNamesItsFile) {
    const ErrorCase& example = GetParam();
    std::vector<std::pair<std::string, std::size_t>> files;
    for (const auto& name : example.files) {
        files.push_back({name, 100});
    }
    MakeFiles(files);
    // A backup that is a folder with a file in it cannot be removed, by root either.
    const std::string failing = example.files.back();
    ASSERT_EQ(::mkdir((failing + ".bak").c_str(), 0700), 0);
    WriteBytes(failing + ".bak/keep", "");
    Select(example.files);
    platform::SetDialogResponder({});
    AnswerBoxes();
    Run("10", "0");

    // The backup that cannot be removed, then the older backup kept (Cancel to both), then the
    // end of the run.
    ASSERT_EQ(seen_.size(), 3u);
    for (std::size_t box = 0; box < 2; ++box) {
        const Seen& shown = seen_[box];
        EXPECT_TRUE(shown.title.startsWith("Error# ")) << shown.title.toStdString();
        EXPECT_TRUE(shown.progressShown) << box;
        EXPECT_TRUE(shown.boxOnTop) << box;
        EXPECT_TRUE(shown.boxOwnedByProgress) << box;
        EXPECT_EQ(shown.progressText.value(0).toStdString(), example.fileLine) << box;
        EXPECT_EQ(shown.progressText.value(1).toStdString(), failing) << box;
    }
    EXPECT_EQ(seen_[2].title, "Done!");
    EXPECT_EQ(ReadBytes(failing), contents[failing]);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ErrorDuringARun,
    ::testing::Values(ErrorCase{"on_the_first_file", {"locked"}, "File 1 of 1"},
                      ErrorCase{"after_a_file_done", {"big", "imm"}, "File 2 of 2"}),
    [](const auto& test) { return std::string(test.param.name); });

// A bad field is reported with its text before anything is touched, not even the log.
struct FieldCase {
    const char* skip;
    const char* crop;
    const char* text;  // what the dialog says, or nullptr when the run goes ahead
};

class FieldCheck : public StartCommand, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldCheck, BadFieldsStopTheRunBeforeAnythingIsTouched) {
    const FieldCase& c = GetParam();
    MakeFiles({{"a", 100}});
    Select({"a"});
    dialogs.Answer(PromptAnswer::Ok);
    Run(c.skip, c.crop);
    const std::string shown = OnlyDialog();
    if (c.text == nullptr) {
        EXPECT_EQ(shown, "Done!: Done");
        EXPECT_TRUE(Exists("pelbo.log"));
        return;
    }
    EXPECT_EQ(shown, std::string("Pelbo: ") + c.text);
    EXPECT_EQ(dialogs.Shown().front().buttons, platform::DialogButtons::Ok);
    EXPECT_EQ(dialogs.Shown().front().icon, platform::DialogIcon::Critical);
    EXPECT_TRUE(Untouched("a"));
    EXPECT_FALSE(Exists("pelbo.log"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldCheck,
    ::testing::Values(
        FieldCase{"", "0",
                  "\"Skip bytes before number\" needs a whole number from 0 to 2147483647, "
                  "not \"\"."},
        FieldCase{"0", "",
                  "\"Crop file length to\" needs a whole number from -2147483648 to "
                  "2147483647, not \"\"."},
        FieldCase{"12a", "0",
                  "\"Skip bytes before number\" needs a whole number from 0 to 2147483647, "
                  "not \"12a\"."},
        FieldCase{"-1", "0",
                  "\"Skip bytes before number\" needs a whole number from 0 to 2147483647, "
                  "not \"-1\"."},
        FieldCase{"2147483648", "0",
                  "\"Skip bytes before number\" needs a whole number from 0 to 2147483647, "
                  "not \"2147483648\"."},
        FieldCase{"0", "1e3",
                  "\"Crop file length to\" needs a whole number from -2147483648 to "
                  "2147483647, not \"1e3\"."},
        FieldCase{"0", "-2147483649",
                  "\"Crop file length to\" needs a whole number from -2147483648 to "
                  "2147483647, not \"-2147483649\"."},
        // Only the first bad field is named.
        FieldCase{"x", "y",
                  "\"Skip bytes before number\" needs a whole number from 0 to 2147483647, "
                  "not \"x\"."},
        FieldCase{" 10 ", "-5", nullptr}, FieldCase{"+0", "2147483647", nullptr}));

struct NumberCase {
    const char* text;
    std::optional<std::int32_t> value;
};

class FieldNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(FieldNumbers, BlanksSignAndDigitsWithinThe32BitRange) {
    EXPECT_EQ(Code::FieldNumber(GetParam().text), GetParam().value)
        << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldNumbers,
    ::testing::Values(NumberCase{"0", 0}, NumberCase{"1024", 1024}, NumberCase{"  42\t", 42},
                      NumberCase{"+7", 7}, NumberCase{"-8192", -8192}, NumberCase{"-0", 0},
                      NumberCase{"000123", 123}, NumberCase{"2147483647", 2147483647},
                      NumberCase{"-2147483648", std::numeric_limits<std::int32_t>::min()},
                      NumberCase{"2147483648", std::nullopt},
                      NumberCase{"-2147483649", std::nullopt},
                      NumberCase{"99999999999999999999", std::nullopt},
                      NumberCase{"", std::nullopt}, NumberCase{"   ", std::nullopt},
                      NumberCase{"-", std::nullopt}, NumberCase{"+-1", std::nullopt},
                      NumberCase{"1 2", std::nullopt}, NumberCase{"12.5", std::nullopt},
                      NumberCase{"0x10", std::nullopt}, NumberCase{"1e3", std::nullopt},
                      NumberCase{"- 1", std::nullopt}));

// The counts are not limited to 16 bits: an entry beyond 32,767 is reached. Only that entry has
// bytes to trim; the others are empty, so the folder costs no data blocks.
TEST_F(StartCommand, AnEntryBeyondThe16BitRangeOfAFolderOfFortyThousandIsProcessed) {
    const testing_support::TempFolder inMemory(testing_support::TempFolder::Place::InMemory);
    constexpr int kFiles = 40000;
    testing_support::MakeNumberedFiles(kFiles, "");
    WriteBytes("f39999", "abc");
    File1.SetPath(inMemory.Path());
    ASSERT_EQ(File1.ListCount(), kFiles);
    File1.SetSelected(kFiles - 1, true);
    dialogs.Answer(PromptAnswer::Ok);
    Run("1", "0");
    EXPECT_EQ(OnlyDialog(), "Done!: Done");
    EXPECT_EQ(ReadBytes("f39999"), "bc");
    EXPECT_EQ(ReadBytes("pelbo.log"), LogLine("f39999", kProcessed));
}

// Several files copied at once: a file another run holds fails at its turn, after the files
// before it are in place and before any after it is; Cancel leaves it as it was and the run
// goes on, Retry once the other run is done trims it. Nothing of the copies made ahead stays.
struct FailingAmongMany {
    const char* name;
    PromptAnswer answer;
};

class FailingFileAmongCopiesAtOnce : public StartCommand,
                                     public ::testing::WithParamInterface<FailingAmongMany> {
protected:
    FailingFileAmongCopiesAtOnce() : StartCommand(Place::InMemory) {}
};

TEST_P(FailingFileAmongCopiesAtOnce, IsToldAtItsTurnInListOrder) {
    const std::vector<std::string> names = SelectSixFilesCopiedFourAtOnce();
    int otherRun = ::open("c", O_RDONLY);
    ASSERT_EQ(::flock(otherRun, LOCK_EX | LOCK_NB), 0);
    std::vector<std::string> titles;
    platform::SetDialogResponder([&](const platform::DialogRequest& request) {
        titles.push_back(request.title);
        if (request.buttons != platform::DialogButtons::RetryCancel) {
            return PromptAnswer::Ok;
        }
        for (const std::string name : {"a", "b"}) {
            EXPECT_EQ(ReadBytes(name), contents[name].substr(1)) << name << " is not in place";
        }
        for (const std::string name : {"c", "d", "e", "f"}) {
            EXPECT_TRUE(Untouched(name)) << name << " was put in place too soon";
        }
        if (GetParam().answer == PromptAnswer::Retry) {
            ::close(std::exchange(otherRun, -1));
        }
        return GetParam().answer;
    });
    Run("1", "0");
    if (otherRun >= 0) {
        ::close(otherRun);
    }

    EXPECT_EQ(titles, (std::vector<std::string>{"Error# 55", "Done!"}));
    std::string log;
    std::set<std::string> entries = {"pelbo.log"};
    for (const auto& name : names) {
        entries.insert(name);
        if (name == "c" && GetParam().answer == PromptAnswer::Cancel) {
            EXPECT_TRUE(Untouched("c"));
            continue;
        }
        EXPECT_EQ(ReadBytes(name), contents[name].substr(1)) << name;
        EXPECT_EQ(ReadBytes(name + ".bak"), contents[name]) << name;
        entries.insert(name + ".bak");
        log += LogLine(name, kProcessed);
    }
    EXPECT_EQ(ReadBytes("pelbo.log"), log);
    EXPECT_EQ(testing_support::FolderEntries("."), entries);
}

INSTANTIATE_TEST_SUITE_P(Answers, FailingFileAmongCopiesAtOnce,
                         ::testing::Values(FailingAmongMany{"Cancel", PromptAnswer::Cancel},
                                           FailingAmongMany{"Retry", PromptAnswer::Retry}),
                         [](const auto& test) { return std::string(test.param.name); });

// Cancel while several copies are in flight stops them all: the files put in place before it
// are trimmed, in list order, every later one is as it was, and no hidden file stays.
TEST_F(ProgressRun, CancelStopsEveryCopyInFlightAndLeavesTheRestAsTheyWere) {
    const std::vector<std::string> names = SelectSixFilesCopiedFourAtOnce();
    // Each copy made ahead waits as it creates its new file, until Cancel is pressed.
    const auto runThread = std::this_thread::get_id();
    std::atomic<int> waiting{0};
    std::atomic<bool> cancelled{false};
    for (std::size_t i = 0; i < names.size(); ++i) {
        platform::faults::ActAt(platform::faults::Step::CreateWrite, [&] {
            if (std::this_thread::get_id() == runThread) {
                return;
            }
            ++waiting;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!cancelled && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    int inFlight = 0;
    Watch([&](const Seen&) {
        if (waiting < 2) {
            return false;
        }
        inFlight = waiting;
        PressCancel();
        cancelled = true;
        return true;
    });
    dialogs.Answer(PromptAnswer::Ok);
    Run("1", "0");

    EXPECT_GE(inFlight, 2) << "no two copies were in flight";
    EXPECT_EQ(OnlyDialog(), "Done!: Done");
    std::size_t placed = 0;
    while (placed < names.size() && Exists(names[placed] + ".bak")) {
        ++placed;
    }
    EXPECT_LT(placed, names.size()) << "Cancel stopped nothing";
    std::string log;
    std::set<std::string> entries = {"pelbo.log"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        entries.insert(name);
        if (i >= placed) {
            EXPECT_TRUE(Untouched(name)) << name;
            continue;
        }
        EXPECT_EQ(ReadBytes(name), contents[name].substr(1)) << name;
        EXPECT_EQ(ReadBytes(name + ".bak"), contents[name]) << name;
        entries.insert(name + ".bak");
        log += LogLine(name, kProcessed);
    }
    // A log the run made and wrote no line to goes with the run.
    if (placed == 0) {
        entries.erase("pelbo.log");
    } else {
        EXPECT_EQ(ReadBytes("pelbo.log"), log);
    }
    EXPECT_EQ(testing_support::FolderEntries("."), entries);
}

}  // namespace
