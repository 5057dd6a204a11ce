#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "platform/controls.h"
#include "platform/current_folder.h"
#include "platform/faults.h"
#include "platform/program.h"
#include "settings/settings.h"
#include "settings/settings_lines.h"
#include "support/dialogs.h"
#include "support/screen.h"
#include "support/temp_folder.h"
#include "ui/frm_about.h"
#include "ui/frm_main.h"

namespace {

namespace ini = Code::ini;
using platform::PromptAnswer;
using testing_support::Exists;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

constexpr const char* kWindowColour = "-2147483643";
constexpr const char* kFaceColour = "-2147483633";

// A settings file of the given lines, each ended by CR LF.
std::string FileOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// The program folder is a fresh temporary folder, with a folder "work" to remember.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        programFolder_ = folder_.Path();
        workFolder_ = programFolder_ + "/work";
        std::filesystem::create_directory(workFolder_);
        platform::OverrideProgramFolder(programFolder_);
        Code::AboutTop = 0;
        Code::AboutLeft = 0;
        NewWindow();
    }
    ~SettingsTest() override {
        platform::faults::Clear();
        platform::OverrideProgramFolder({});
    }

    // The window's sizes and places below are worked out for this screen and frame.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(testing_support::AssertTheOffscreenScreen());
        ASSERT_NO_FATAL_FAILURE(testing_support::AssertTheOffscreenFrame(form_->Form));
    }

    void NewWindow() {
        form_.reset();
        form_ = std::make_unique<frmMain>();
        form_->Form.Show();
    }

    // The lines a file written by the program has for a window in its design state: 4740 by
    // 6210 twips (the client area of 4410 by 6150 with its frame and menu bar) at its designed
    // place, 735 from the top and 375 from the left, where the screen holds it whole.
    std::vector<std::string> LinesFor(const std::string& folder) {
        return {"pelbo 1.0 ini file",
                "4740",
                "6210",
                "735",
                "375",
                "0",
                "1024",
                kFaceColour,
                "0",
                "8192",
                kFaceColour,
                "0",
                "0",
                "0",
                "0",
                "0",
                folder,
                "end of file"};
    }
    std::string SaveAndRead() {
        Code::SaveSettings(*form_);
        return ReadBytes(programFolder_ + "/pelbo.ini");
    }

    // The window and its fields as designed: nothing from a settings file was applied.
    void ExpectDesignState() {
        EXPECT_EQ(form_->Form.Height(), 4740);
        EXPECT_EQ(form_->Form.Width(), 6210);
        EXPECT_EQ(form_->Form.Top(), 735);
        EXPECT_EQ(form_->Form.Left(), 375);
        EXPECT_EQ(form_->chkSkip.Value(), 0);
        EXPECT_EQ(form_->chkCrop.Value(), 0);
        EXPECT_EQ(form_->txtStart.Text(), "0");
        EXPECT_EQ(form_->txtStart.Tag(), "1024");
        EXPECT_TRUE(form_->txtStart.Locked());
        EXPECT_EQ(form_->txtLength.Text(), "0");
        EXPECT_EQ(form_->txtLength.Tag(), "8192");
        EXPECT_EQ(form_->Form.WindowState(), 0);
        EXPECT_EQ(Code::AboutTop, 0);
        EXPECT_EQ(Code::AboutLeft, 0);
    }

    // The names in the program folder.
    std::set<std::string> Entries() const { return testing_support::FolderEntries(programFolder_); }

    testing_support::TempFolder folder_;
    testing_support::ScriptedDialogs dialogs_;
    std::string programFolder_;
    std::string workFolder_;
    std::unique_ptr<frmMain> form_;
};

TEST_F(SettingsTest, WritesEighteenLinesAndLeavesTheProgramFolderCurrent) {
    platform::ChangeFolder(workFolder_);
    const auto expected = LinesFor(workFolder_);
    EXPECT_EQ(SaveAndRead(), FileOf(expected));
    EXPECT_EQ(platform::CurrentFolder(), programFolder_);
}

TEST_F(SettingsTest, AFolderWhoseNameHoldsALineBreakIsRememberedAsTheProgramFolder) {
    const std::string odd = programFolder_ + "/two\nlines";
    std::filesystem::create_directory(odd);
    platform::ChangeFolder(odd);
    const auto expected = LinesFor(programFolder_);
    platform::ChangeFolder(odd);
    EXPECT_EQ(SaveAndRead(), FileOf(expected));
    Code::LoadSettings(*form_);
    EXPECT_TRUE(Exists(programFolder_ + "/pelbo.ini"));
    EXPECT_EQ(platform::CurrentFolder(), programFolder_);
}

// A folder whose path fills a line of 4 KiB exactly is remembered; one a byte longer cannot be,
// and the program folder stands in for it.
TEST_F(SettingsTest, AFolderAsLongAsALineMayBeIsRememberedAndOneByteLongerIsNot) {
    for (const std::size_t length : {std::size_t{4096}, std::size_t{4097}}) {
        platform::ChangeFolder(workFolder_);
        std::string path = workFolder_;
        const std::string piece(200, 'd');
        for (std::string next = piece; path.size() < length; next = piece) {
            if (length - path.size() <= piece.size() + 1) {
                next.assign(length - path.size() - 1, 'e');
            }
            ASSERT_EQ(::mkdir(next.c_str(), 0755) == 0 || errno == EEXIST, true);
            ASSERT_EQ(::chdir(next.c_str()), 0);
            path += "/" + next;
        }
        ASSERT_EQ(path.size(), length);
        EXPECT_EQ(SaveAndRead(), FileOf(LinesFor(length == 4096 ? path : programFolder_)));
    }
}

// Another program removed the folder the window shows: there is no path left to remember.
TEST_F(SettingsTest, AShownFolderRemovedBeforeExitIsRememberedAsTheProgramFolderQuietly) {
    const auto expected = LinesFor(programFolder_);
    platform::ChangeFolder(workFolder_);
    std::filesystem::remove(workFolder_);
    EXPECT_EQ(SaveAndRead(), FileOf(expected));
    EXPECT_TRUE(dialogs_.Shown().empty());
    EXPECT_EQ(platform::CurrentFolder(), programFolder_);
}

// Only a removed folder is remembered as the start folder; other failures to name the shown
// folder are offered for retry, and permission denied keeps the old file quietly.
TEST_F(SettingsTest, AShownFolderThatCannotBeNamedIsOfferedForRetryOrKeptQuietly) {
    WriteBytes(programFolder_ + "/pelbo.ini", "old settings\r\n");
    platform::ChangeFolder(workFolder_);
    platform::faults::FailAt(platform::faults::Step::CurrentFolder, EACCES);
    EXPECT_EQ(SaveAndRead(), "old settings\r\n");
    EXPECT_TRUE(dialogs_.Shown().empty());

    platform::ChangeFolder(workFolder_);
    platform::faults::FailAt(platform::faults::Step::CurrentFolder, EIO);
    dialogs_.Answer(PromptAnswer::Retry);
    EXPECT_EQ(SaveAndRead(), FileOf(LinesFor(workFolder_)));
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].title, "Error# 57");
}

TEST_F(SettingsTest, AFileWrittenByTheProgramReadsBackToTheSameState) {
    form_->Form.SetHeight(6000);
    form_->Form.SetWidth(7500);
    form_->Form.SetTop(900);
    form_->Form.SetLeft(1200);
    // Typed in, then remembered by turning the option off and on again.
    form_->chkSkip.SetValue(1);
    form_->txtStart.SetText("512");
    form_->chkSkip.SetValue(0);
    form_->chkSkip.SetValue(1);
    form_->chkCrop.SetValue(1);
    form_->txtLength.SetText("77");
    form_->chkCrop.SetValue(0);  // remembers 77 as its tag, shows 0
    Code::AboutTop = 1500;
    Code::AboutLeft = -300;
    platform::ChangeFolder(workFolder_);
    const std::string written = SaveAndRead();
    EXPECT_EQ(written, FileOf({"pelbo 1.0 ini file", "6000", "7500", "900", "1200", "512", "512",
                               kWindowColour, "0", "77", kFaceColour, "1", "0", "1500", "-300", "0",
                               workFolder_, "end of file"}));

    NewWindow();
    Code::AboutTop = 0;
    Code::AboutLeft = 0;
    Code::LoadSettings(*form_);

    // 500 by 400 pixels at 80, 60: the 800 by 800 pixel screen holds it where it was put.
    EXPECT_EQ(form_->Form.Height(), 6000);
    EXPECT_EQ(form_->Form.Width(), 7500);
    EXPECT_EQ(form_->Form.Top(), 900);
    EXPECT_EQ(form_->Form.Left(), 1200);
    // Skip on: the field shows its remembered text, unlocked, in the window colour.
    EXPECT_EQ(form_->chkSkip.Value(), 1);
    EXPECT_EQ(form_->txtStart.Text(), "512");
    EXPECT_EQ(form_->txtStart.Tag(), "512");
    EXPECT_FALSE(form_->txtStart.Locked());
    EXPECT_EQ(form_->txtStart.BackColor(), platform::colour::WindowBackground);
    // Crop off: "0", locked, button face, 77 remembered.
    EXPECT_EQ(form_->chkCrop.Value(), 0);
    EXPECT_EQ(form_->txtLength.Text(), "0");
    EXPECT_EQ(form_->txtLength.Tag(), "77");
    EXPECT_TRUE(form_->txtLength.Locked());
    EXPECT_EQ(form_->txtLength.BackColor(), platform::colour::ButtonFace);
    EXPECT_EQ(Code::AboutTop, 1500);
    EXPECT_EQ(Code::AboutLeft, -300);
    EXPECT_EQ(platform::CurrentFolder(), workFolder_);
    EXPECT_EQ(SaveAndRead(), written);
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(SettingsTest, NoFileMeansNoDialogAndTheDesignState) {
    Code::LoadSettings(*form_);
    ExpectDesignState();
    EXPECT_EQ(platform::CurrentFolder(), programFolder_);
    EXPECT_TRUE(dialogs_.Shown().empty());
}

struct Malformed {
    const char* name;
    std::string content;
};

class MalformedSettings : public SettingsTest, public ::testing::WithParamInterface<Malformed> {};

TEST_P(MalformedSettings, AreDeletedAndNothingIsApplied) {
    WriteBytes(programFolder_ + "/pelbo.ini", GetParam().content);
    platform::ChangeFolder(workFolder_);
    Code::LoadSettings(*form_);
    EXPECT_FALSE(Exists(programFolder_ + "/pelbo.ini"));
    ExpectDesignState();
    EXPECT_EQ(platform::CurrentFolder(), programFolder_);
    EXPECT_TRUE(dialogs_.Shown().empty());
}

// Every line of a good file, with skip on so that applying anything would show.
std::vector<std::string> GoodLines() {
    return {"pelbo 1.0 ini file",
            "5000",
            "7000",
            "100",
            "100",
            "512",
            "1024",
            kWindowColour,
            "0",
            "8192",
            kFaceColour,
            "1",
            "0",
            "10",
            "10",
            "0",
            "/",
            "end of file"};
}

std::string Without(std::size_t lastLines) {
    auto lines = GoodLines();
    lines.resize(lines.size() - lastLines);
    return FileOf(lines);
}

std::string WithLine(ini::Line line, const std::string& text) {
    auto lines = GoodLines();
    lines[line] = text;
    return FileOf(lines);
}

// A good file, filled up with line breaks after its trailer to `size` bytes.
std::string OfSize(std::size_t size) {
    const std::string content = FileOf(GoodLines());
    return content + std::string(size - content.size(), '\n');
}

// A line of 4 KiB and one byte, cut there, would leave as the next line a colour; the line
// after it is left out, so the file read cut in that way has its eighteen lines.
std::string LongLineAndItsRest() {
    auto lines = GoodLines();
    lines[ini::CropTag] = std::string(4097, '7') + kFaceColour;
    lines.erase(lines.begin() + ini::CropColour);
    return FileOf(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedSettings,
    ::testing::Values(
        Malformed{"empty", ""}, Malformed{"seventeen_lines", Without(1)},
        Malformed{"header_only", Without(17)},
        Malformed{"other_version", WithLine(ini::Header, "pelbo 1.1 ini file")},
        Malformed{"trailer_case", WithLine(ini::Trailer, "End of file")},
        Malformed{"header_blank", WithLine(ini::Header, "pelbo 1.0 ini file ")},
        Malformed{"line_over_4_KiB", WithLine(ini::CropTag, std::string(4097, '7'))},
        Malformed{"line_over_4_KiB_with_its_CR",
                  WithLine(ini::CropTag, std::string(4096, '7') + "\r")},
        Malformed{"file_over_64_KiB", FileOf(GoodLines()) + std::string(64 * 1024, '\n')},
        Malformed{"file_one_byte_over_64_KiB", OfSize(64 * 1024 + 1)},
        Malformed{"line_over_4_KiB_whose_rest_looks_like_the_next_line", LongLineAndItsRest()}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsTest, LinesAfterTheTrailerAreIgnoredAndBlanksAroundNumbersAccepted) {
    auto lines = GoodLines();
    lines[ini::AboutTop] = "  10 ";
    lines.push_back("anything at all");
    WriteBytes(programFolder_ + "/pelbo.ini", FileOf(lines));
    Code::LoadSettings(*form_);
    EXPECT_EQ(Code::AboutTop, 10);
    EXPECT_EQ(platform::CurrentFolder(), "/");
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(SettingsTest, ALineOfFourKiBAndAFileOfSixtyFourKiBAreRead) {
    auto lines = GoodLines();
    lines[ini::CropTag] = std::string(4096, '7');
    std::string content = FileOf(lines);
    content += std::string(64 * 1024 - content.size(), '\n');
    WriteBytes(programFolder_ + "/pelbo.ini", content);
    Code::LoadSettings(*form_);
    EXPECT_EQ(form_->txtLength.Tag(), lines[ini::CropTag]);
    EXPECT_EQ(platform::CurrentFolder(), "/");
    EXPECT_TRUE(dialogs_.Shown().empty());
}

// A MiB without a line break, far beyond any settings file, as a broken disk or a stray copy
// might leave: the file is judged by its size and deleted without being read.
TEST_F(SettingsTest, AHugeFileOfOneLineIsOfTheWrongShape) {
    WriteBytes(programFolder_ + "/pelbo.ini", "pelbo 1.0 ini file" + std::string(1 << 20, 'x'));
    Code::LoadSettings(*form_);
    EXPECT_FALSE(Exists(programFolder_ + "/pelbo.ini"));
    ExpectDesignState();
    EXPECT_TRUE(dialogs_.Shown().empty());
}

// The lines of an option: its field's text, remembered value and colour, and its check box.
struct OptionLines {
    ini::Line text;
    ini::Line tag;
    ini::Line colour;
    ini::Line box;
};
constexpr OptionLines kSkipLines{ini::SkipText, ini::SkipTag, ini::SkipColour, ini::SkipCheck};
constexpr OptionLines kCropLines{ini::CropText, ini::CropTag, ini::CropColour, ini::CropCheck};

// An option saved with its check box set: the field shows the text saved (what the user left
// in it), keeps the remembered value saved beside it, and is locked and coloured as the box
// says.
struct SavedOption {
    const char* name;
    OptionLines line;
    platform::CheckBox frmMain::*box;
    platform::TextField frmMain::*field;
    const char* boxValue;
    bool unlocked;
};

class SavedOptions : public SettingsTest, public ::testing::WithParamInterface<SavedOption> {};

TEST_P(SavedOptions, ShowTheTextSavedAndKeepTheirRememberedValue) {
    const SavedOption& option = GetParam();
    auto lines = GoodLines();
    lines[ini::SkipCheck] = lines[ini::CropCheck] = "0";
    lines[option.line.text] = "5";
    lines[option.line.tag] = "4096";
    lines[option.line.colour] = option.unlocked ? kWindowColour : kFaceColour;
    lines[option.line.box] = option.boxValue;
    WriteBytes(programFolder_ + "/pelbo.ini", FileOf(lines));
    Code::LoadSettings(*form_);
    const platform::TextField& field = (*form_).*option.field;
    EXPECT_EQ(((*form_).*option.box).Value(), std::stoi(option.boxValue));
    EXPECT_EQ(field.Text(), "5");
    EXPECT_EQ(field.Tag(), "4096");
    EXPECT_EQ(field.Locked(), !option.unlocked);
    EXPECT_EQ(field.BackColor(),
              option.unlocked ? platform::colour::WindowBackground : platform::colour::ButtonFace);
    // A grey box counts as on.
    EXPECT_TRUE(form_->cmdStart.Enabled());
    EXPECT_TRUE(dialogs_.Shown().empty());
    // Saved again, the file is the same.
    EXPECT_EQ(SaveAndRead(), FileOf(lines));
}

INSTANTIATE_TEST_SUITE_P(Table, SavedOptions,
                         ::testing::Values(SavedOption{"skip_on", kSkipLines, &frmMain::chkSkip,
                                                       &frmMain::txtStart, "1", true},
                                           SavedOption{"crop_on", kCropLines, &frmMain::chkCrop,
                                                       &frmMain::txtLength, "1", true},
                                           SavedOption{"skip_grey", kSkipLines, &frmMain::chkSkip,
                                                       &frmMain::txtStart, "2", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// What the user typed into a field that is on comes back after a restart, and so does the
// value the field remembers for when it is turned off and on again.
TEST_F(SettingsTest, ANumberTypedIntoAnOptionThatIsOnComesBack) {
    form_->chkSkip.SetValue(1);  // offers 1024
    form_->txtStart.SetText("5");
    SaveAndRead();
    NewWindow();
    Code::LoadSettings(*form_);
    EXPECT_EQ(form_->txtStart.Text(), "5");
    form_->chkSkip.SetValue(0);
    EXPECT_EQ(form_->txtStart.Text(), "0");
    form_->chkSkip.SetValue(1);
    EXPECT_EQ(form_->txtStart.Text(), "5");
}

TEST_F(SettingsTest, CropSavedOffShowsItsLineLocked) {
    auto lines = GoodLines();
    lines[ini::CropText] = "0";
    lines[ini::CropTag] = "4096";
    WriteBytes(programFolder_ + "/pelbo.ini", FileOf(lines));
    Code::LoadSettings(*form_);
    EXPECT_EQ(form_->txtLength.Text(), "0");
    EXPECT_EQ(form_->txtLength.Tag(), "4096");
    EXPECT_TRUE(form_->txtLength.Locked());
    EXPECT_EQ(form_->txtLength.BackColor(), platform::colour::ButtonFace);
}

TEST_F(SettingsTest, ARememberedFolderThatIsGoneFallsBackToTheProgramFolder) {
    WriteBytes(programFolder_ + "/pelbo.ini", WithLine(ini::Folder, workFolder_ + "/gone"));
    Code::LoadSettings(*form_);
    EXPECT_EQ(platform::CurrentFolder(), programFolder_);
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(SettingsTest, ANonNumericHeightStopsTheRestWhenTheUserDeclines) {
    WriteBytes(programFolder_ + "/pelbo.ini", WithLine(ini::Height, "tall"));
    dialogs_.Answer(PromptAnswer::No);
    Code::LoadSettings(*form_);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].title, "Unexpected Error");
    EXPECT_NE(dialogs_.Shown()[0].text.find("Error#: 13\r\n"), std::string::npos);
    ExpectDesignState();
    // The next save writes a complete file again.
    platform::ChangeFolder(workFolder_);
    EXPECT_EQ(SaveAndRead(), FileOf(LinesFor(workFolder_)));
}

TEST_F(SettingsTest, AFailedReadCanBeRetried) {
    WriteBytes(programFolder_ + "/pelbo.ini", FileOf(GoodLines()));
    platform::faults::FailAt(platform::faults::Step::Read, EIO);
    dialogs_.Answer(PromptAnswer::Retry);
    Code::LoadSettings(*form_);
    EXPECT_EQ(dialogs_.Shown().at(0).title, "Error# 57");
    EXPECT_EQ(form_->chkSkip.Value(), 1);
}

TEST_F(SettingsTest, PermissionDeniedOnCreatingIsQuietAndKeepsTheOldFile) {
    WriteBytes(programFolder_ + "/pelbo.ini", "old settings\r\n");
    platform::faults::FailAt(platform::faults::Step::CreateText, EACCES);
    Code::SaveSettings(*form_);
    EXPECT_EQ(ReadBytes(programFolder_ + "/pelbo.ini"), "old settings\r\n");
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(SettingsTest, AFailedWriteCanBeRetriedOrGivenUpAndGivingUpKeepsTheOldFileWhole) {
    platform::ChangeFolder(workFolder_);
    const std::string complete = FileOf(LinesFor(workFolder_));
    platform::ChangeFolder(workFolder_);
    platform::faults::FailAt(platform::faults::Step::Write, ENOSPC, 3);
    dialogs_.Answer(PromptAnswer::Retry);
    EXPECT_EQ(SaveAndRead(), complete);

    // Given up, the file written before stays as it was, with nothing left beside it.
    platform::ChangeFolder(programFolder_);
    platform::faults::FailAt(platform::faults::Step::Write, ENOSPC, 3);
    dialogs_.Answer(PromptAnswer::Cancel);
    EXPECT_EQ(SaveAndRead(), complete);
    EXPECT_EQ(dialogs_.Shown().at(1).title, "Error# 61");
    EXPECT_EQ(Entries(), (std::set<std::string>{"pelbo.ini", "work"}));
}

TEST_F(SettingsTest, FailuresWhileFinishingTheFileKeepTheOldFileWhole) {
    WriteBytes(programFolder_ + "/pelbo.ini", "old settings\r\n");
    for (const auto step : {platform::faults::Step::Close, platform::faults::Step::Rename}) {
        platform::faults::FailAt(step, EIO);
        dialogs_.Answer(PromptAnswer::Cancel);
        EXPECT_EQ(SaveAndRead(), "old settings\r\n");
        EXPECT_EQ(Entries(), (std::set<std::string>{"pelbo.ini", "work"}));
    }
    // Permission denied while finishing is as quiet as at the start.
    platform::faults::FailAt(platform::faults::Step::Rename, EACCES);
    EXPECT_EQ(SaveAndRead(), "old settings\r\n");
    EXPECT_EQ(dialogs_.Shown().size(), 2u);
    // A Retry goes on from the step that failed, and the new file takes the old one's place.
    platform::faults::FailAt(platform::faults::Step::Rename, EIO);
    dialogs_.Answer(PromptAnswer::Retry);
    EXPECT_EQ(SaveAndRead(), FileOf(LinesFor(programFolder_)));
    EXPECT_EQ(Entries(), (std::set<std::string>{"pelbo.ini", "work"}));
}

TEST_F(SettingsTest, TheNewFileKeepsTheOldOnesPermissionsAndALinkKeepsPointingWhereItDid) {
    WriteBytes(programFolder_ + "/real.ini", "old\r\n");
    ASSERT_EQ(::chmod((programFolder_ + "/real.ini").c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.ini", (programFolder_ + "/pelbo.ini").c_str()), 0);
    const std::string written = SaveAndRead();
    EXPECT_EQ(written, FileOf(LinesFor(programFolder_)));
    struct stat info {};
    ASSERT_EQ(::lstat((programFolder_ + "/pelbo.ini").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(ReadBytes(programFolder_ + "/real.ini"), written);
    ASSERT_EQ(::stat((programFolder_ + "/real.ini").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A process that saves the settings and is killed at one step of it: at the creation of the
// new file, before one of its lines, while it is written out or just before it takes the old
// one's place.
struct KillPoint {
    const char* name;
    platform::faults::Step step;
    int callsToPass;
};

void PrintTo(const KillPoint& point, std::ostream* out) {
    *out << point.name;
}

class KilledWhileSaving : public SettingsTest, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledWhileSaving, LeavesTheOldFileWholeAndTheNextSaveWritesTheNewOne) {
    const std::string old = FileOf(GoodLines());
    WriteBytes(programFolder_ + "/pelbo.ini", old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        platform::faults::KillAt(GetParam().step, GetParam().callsToPass);
        Code::SaveSettings(*form_);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
    EXPECT_EQ(ReadBytes(programFolder_ + "/pelbo.ini"), old);
    // At most a hidden temporary file is left, in the instant before it takes its place.
    // Once it has lain there a while, unread, the next save removes it.
    for (const auto& name : Entries()) {
        if (name != "pelbo.ini" && name != "work") {
            EXPECT_EQ(name.rfind(".pelbo.ini.", 0), 0u) << name;
            const timespec twoMinutesAgo[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 120, 0}};
            ASSERT_EQ(
                ::utimensat(AT_FDCWD, (programFolder_ + "/" + name).c_str(), twoMinutesAgo, 0), 0);
        }
    }
    EXPECT_EQ(SaveAndRead(), FileOf(LinesFor(programFolder_)));
    EXPECT_EQ(Entries(), (std::set<std::string>{"pelbo.ini", "work"}));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, KilledWhileSaving,
    ::testing::Values(KillPoint{"creating", platform::faults::Step::CreateText, 0},
                      KillPoint{"first_line", platform::faults::Step::Write, 0},
                      KillPoint{"second_line", platform::faults::Step::Write, 1},
                      KillPoint{"ninth_line", platform::faults::Step::Write, 8},
                      KillPoint{"last_line", platform::faults::Step::Write, ini::Trailer},
                      KillPoint{"writing_out", platform::faults::Step::Close, 0},
                      KillPoint{"taking_its_place", platform::faults::Step::Rename, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// An environment variable set for the test's lifetime, or unset with a null value.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// A program folder where no file can be made (here: one that is not there, which holds even
// for root), so the settings live in the user's settings folder.
class SettingsOfTheUser : public SettingsTest {
protected:
    SettingsOfTheUser() {
        std::filesystem::create_directory(home_);
        platform::OverrideProgramFolder(programFolder_ + "/installed");
    }

    const std::string home_ = programFolder_ + "/home";
    const std::string config_ = programFolder_ + "/config";
    ScopedVariable homeVariable_{"HOME", home_.c_str()};
    ScopedVariable configVariable_{"XDG_CONFIG_HOME", config_.c_str()};
};

TEST_F(SettingsOfTheUser, AFirstStartShowsTheHomeFolderAndMakesNothing) {
    Code::LoadSettings(*form_);
    EXPECT_EQ(platform::CurrentFolder(), home_);
    EXPECT_FALSE(Exists(config_));
    ExpectDesignState();
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(SettingsOfTheUser, AreSavedInTheirFolderMadeAsNeededAndReadBackFromThere) {
    platform::ChangeFolder(workFolder_);
    form_->chkCrop.SetValue(1);
    Code::AboutTop = 120;
    auto expected = LinesFor(workFolder_);
    expected[ini::CropText] = "8192";
    expected[ini::CropColour] = kWindowColour;
    expected[ini::CropCheck] = "1";
    expected[ini::AboutTop] = "120";
    Code::SaveSettings(*form_);
    EXPECT_EQ(ReadBytes(config_ + "/pelbo/pelbo.ini"), FileOf(expected));
    EXPECT_EQ(platform::CurrentFolder(), config_ + "/pelbo");
    struct stat info {};
    ASSERT_EQ(::stat((config_ + "/pelbo").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(Entries(), (std::set<std::string>{"config", "home", "work"}));

    NewWindow();
    Code::AboutTop = 0;
    Code::LoadSettings(*form_);
    EXPECT_EQ(form_->chkCrop.Value(), 1);
    EXPECT_EQ(Code::AboutTop, 120);
    EXPECT_EQ(platform::CurrentFolder(), workFolder_);
}

TEST_F(SettingsOfTheUser, ALostFolderOrAFileOfTheWrongShapeFallsBackToTheHomeFolder) {
    std::filesystem::create_directories(config_ + "/pelbo");
    WriteBytes(config_ + "/pelbo/pelbo.ini", WithLine(ini::Folder, workFolder_ + "/gone"));
    Code::LoadSettings(*form_);
    EXPECT_EQ(platform::CurrentFolder(), home_);
    EXPECT_EQ(form_->chkSkip.Value(), 1);

    WriteBytes(config_ + "/pelbo/pelbo.ini", Without(1));
    platform::ChangeFolder(workFolder_);
    Code::LoadSettings(*form_);
    EXPECT_FALSE(Exists(config_ + "/pelbo/pelbo.ini"));
    EXPECT_EQ(platform::CurrentFolder(), home_);
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(SettingsOfTheUser, AReadGivenUpLeavesTheViewOnTheHomeFolder) {
    std::filesystem::create_directories(config_ + "/pelbo");
    WriteBytes(config_ + "/pelbo/pelbo.ini", FileOf(GoodLines()));
    for (const auto step : {platform::faults::Step::OpenTextRead, platform::faults::Step::Read,
                            platform::faults::Step::Close}) {
        platform::ChangeFolder(workFolder_);
        platform::faults::FailAt(step, EIO);
        dialogs_.Answer(PromptAnswer::Cancel);
        Code::LoadSettings(*form_);
        EXPECT_EQ(dialogs_.Shown().back().title, "Error# 57");
        EXPECT_EQ(platform::CurrentFolder(), home_);
        ExpectDesignState();
        EXPECT_TRUE(Exists(config_ + "/pelbo/pelbo.ini"));
    }
}

TEST_F(SettingsOfTheUser, AFolderWithoutAFileOrAValueDeclinedLeavesTheViewOnTheHomeFolder) {
    std::filesystem::create_directories(config_ + "/pelbo");
    platform::ChangeFolder(workFolder_);
    Code::LoadSettings(*form_);
    EXPECT_EQ(platform::CurrentFolder(), home_);
    EXPECT_TRUE(dialogs_.Shown().empty());

    WriteBytes(config_ + "/pelbo/pelbo.ini", WithLine(ini::Height, "tall"));
    platform::ChangeFolder(workFolder_);
    dialogs_.Answer(PromptAnswer::No);
    Code::LoadSettings(*form_);
    EXPECT_EQ(dialogs_.Shown().at(0).title, "Unexpected Error");
    EXPECT_EQ(platform::CurrentFolder(), home_);
}

TEST_F(SettingsOfTheUser, WithoutAnAbsoluteConfigFolderTheyLiveInDotConfig) {
    for (const char* value : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        const ScopedVariable config("XDG_CONFIG_HOME", value);
        Code::SaveSettings(*form_);
        EXPECT_TRUE(Exists(home_ + "/.config/pelbo/pelbo.ini")) << (value ? value : "unset");
        platform::ChangeFolder(programFolder_);
        std::filesystem::remove_all(home_ + "/.config");
    }
    EXPECT_FALSE(Exists("relative"));
}

// The installed program keeps its settings in the user's folder even where it could write
// beside itself (root, in /usr/bin): a settings file there is neither read nor replaced, and
// nothing is made beside the program.
class SettingsOfTheInstalledProgram : public SettingsTest {
protected:
    SettingsOfTheInstalledProgram() {
        std::filesystem::create_directory(home_);
        platform::SetInstalledProgram(true);
    }
    ~SettingsOfTheInstalledProgram() override { platform::SetInstalledProgram(false); }

    const std::string home_ = programFolder_ + "/home";
    const std::string config_ = programFolder_ + "/config";
    ScopedVariable homeVariable_{"HOME", home_.c_str()};
    ScopedVariable configVariable_{"XDG_CONFIG_HOME", config_.c_str()};
};

TEST_F(SettingsOfTheInstalledProgram, NeverUseTheProgramFolder) {
    const std::string besideProgram = FileOf(GoodLines());
    for (const bool fileBeside : {false, true}) {
        std::filesystem::remove_all(config_);
        std::filesystem::remove(programFolder_ + "/pelbo.ini");
        if (fileBeside) {
            WriteBytes(programFolder_ + "/pelbo.ini", besideProgram);
        }
        NewWindow();
        platform::ChangeFolder(workFolder_);
        Code::LoadSettings(*form_);
        ExpectDesignState();
        EXPECT_EQ(platform::CurrentFolder(), home_);

        platform::ChangeFolder(workFolder_);
        Code::SaveSettings(*form_);
        EXPECT_EQ(ReadBytes(config_ + "/pelbo/pelbo.ini"), FileOf(LinesFor(workFolder_)));
        const std::set<std::string> beside =
            fileBeside ? std::set<std::string>{"config", "home", "pelbo.ini", "work"}
                       : std::set<std::string>{"config", "home", "work"};
        EXPECT_EQ(Entries(), beside);
        if (fileBeside) {
            EXPECT_EQ(ReadBytes(programFolder_ + "/pelbo.ini"), besideProgram);
        }
    }
    EXPECT_TRUE(dialogs_.Shown().empty());
}

// The program folder is used whenever it holds a settings file, even one it may not replace.
TEST_F(SettingsTest, AFileInTheProgramFolderIsUsedThoughTheFolderCouldNotTakeANewOne) {
    const std::string home = programFolder_ + "/home";
    std::filesystem::create_directory(home);
    const ScopedVariable homeVariable("HOME", home.c_str());
    const ScopedVariable configVariable("XDG_CONFIG_HOME", nullptr);
    WriteBytes(programFolder_ + "/pelbo.ini", FileOf(GoodLines()));
    ASSERT_EQ(::chmod(programFolder_.c_str(), 0555), 0);  // for anyone but root
    Code::LoadSettings(*form_);
    EXPECT_EQ(form_->chkSkip.Value(), 1);
    Code::SaveSettings(*form_);
    ASSERT_EQ(::chmod(programFolder_.c_str(), 0755), 0);
    EXPECT_FALSE(Exists(home + "/.config"));
}

// A settings file its user may not write is not replaced, though the folder would allow it;
// nothing is said of it. Root may write any file, so this holds for other users only (the
// settings tests run as another user as well).
TEST_F(SettingsTest, AReadOnlyFileIsLeftAsItIsAndNothingIsSaid) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may replace any file";
    }
    WriteBytes(programFolder_ + "/pelbo.ini", "old settings\r\n");
    ASSERT_EQ(::chmod((programFolder_ + "/pelbo.ini").c_str(), 0444), 0);
    Code::SaveSettings(*form_);
    EXPECT_EQ(ReadBytes(programFolder_ + "/pelbo.ini"), "old settings\r\n");
    EXPECT_TRUE(dialogs_.Shown().empty());
    EXPECT_EQ(Entries(), (std::set<std::string>{"pelbo.ini", "work"}));
}

}  // namespace

namespace {

// Where a program folder that others may change, or whose settings file is a link someone else
// made, would have root's settings land in any file of root's: such a folder is passed over,
// quietly, for the user's own settings folder, and the file the link leads to stays as it was.
struct ProgramPlace {
    const char* name;
    std::function<void(const std::string& program)> make;  // a fresh folder "prog" to shape
    bool used;
};

void PrintTo(const ProgramPlace& c, std::ostream* out) {
    *out << c.name;
}

class ProgramFolderPlace : public SettingsOfTheUser,
                           public ::testing::WithParamInterface<ProgramPlace> {
protected:
    void SetUp() override {
        SettingsOfTheUser::SetUp();
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root, to make files of another user";
        }
    }
};

constexpr uid_t kNobody = 65534;

void LinkOf(const std::string& target, const std::string& link, uid_t owner) {
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), owner, static_cast<gid_t>(-1)), 0);
}

TEST_P(ProgramFolderPlace, IsUsedOnlyWhereNoOneElseMayChangeIt) {
    const auto& c = GetParam();
    const std::string program = programFolder_ + "/prog";
    const std::string victim = programFolder_ + "/victim";
    WriteBytes(victim, "root's own\n");
    ASSERT_EQ(::mkdir(program.c_str(), 0700), 0);
    c.make(program);
    platform::OverrideProgramFolder(program);
    const std::set<std::string> before = testing_support::FolderEntries(program);
    Code::SaveSettings(*form_);
    EXPECT_TRUE(dialogs_.Shown().empty());
    const std::string inConfig = config_ + "/pelbo/pelbo.ini";
    EXPECT_EQ(Exists(inConfig), !c.used);
    if (c.used) {
        EXPECT_EQ(ReadBytes(program + "/pelbo.ini").substr(0, 20), "pelbo 1.0 ini file\r\n");
    } else {
        EXPECT_EQ(ReadBytes(victim), "root's own\n");
        EXPECT_EQ(testing_support::FolderEntries(program), before)
            << "the program folder was written to";
        NewWindow();
        WriteBytes(inConfig, FileOf(GoodLines()));
        Code::LoadSettings(*form_);
        EXPECT_EQ(form_->chkSkip.Value(), 1) << "the user's own settings were not read";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramFolderPlace,
    ::testing::Values(ProgramPlace{"OwnFolder", [](const std::string&) {}, true},
                      ProgramPlace{"OwnLinkToOwnFile",
                                   [](const std::string& program) {
                                       WriteBytes(program + "/real.ini", "");
                                       LinkOf("real.ini", program + "/pelbo.ini", 0);
                                   },
                                   true},
                      ProgramPlace{"WritableByAnyoneAsTmp",
                                   [](const std::string& program) {
                                       ASSERT_EQ(::chmod(program.c_str(), 01777), 0);
                                   },
                                   false},
                      ProgramPlace{"OfAnotherUser",
                                   [](const std::string& program) {
                                       ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
                                       ASSERT_EQ(::chown(program.c_str(), kNobody, 0), 0);
                                   },
                                   false},
                      ProgramPlace{"WritableByAnotherGroup",
                                   [](const std::string& program) {
                                       ASSERT_EQ(::chown(program.c_str(), 0, 65534), 0);
                                       ASSERT_EQ(::chmod(program.c_str(), 0775), 0);
                                   },
                                   false},
                      ProgramPlace{"LinkOfAnotherUser",
                                   [](const std::string& program) {
                                       LinkOf("../victim", program + "/pelbo.ini", kNobody);
                                   },
                                   false},
                      ProgramPlace{"OwnLinkThroughALinkOfAnotherUserInASharedFolder",
                                   [](const std::string& program) {
                                       const std::string shared = program + "/../shared";
                                       ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
                                       ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
                                       LinkOf("../victim", shared + "/planted", kNobody);
                                       LinkOf("../shared/planted", program + "/pelbo.ini", 0);
                                   },
                                   false}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
