#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/controls.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/program.h"
#include "settings/settings.h"
#include "support/dialogs.h"
#include "support/temp_folder.h"
#include "ui/frm_about.h"
#include "ui/frm_main.h"

namespace {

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

    void NewWindow() {
        form_.reset();
        form_ = std::make_unique<frmMain>();
        form_->Form.Show();
    }

    // The lines a file written by the program has for a window in its design state.
    std::vector<std::string> LinesFor(const std::string& folder) {
        return {"pelbo 1.0 ini file",
                Height(),
                Width(),
                Top(),
                Left(),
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
    std::string Height() { return platform::FormatSingle(form_->Form.Height()); }
    std::string Width() { return platform::FormatSingle(form_->Form.Width()); }
    std::string Top() { return platform::FormatSingle(form_->Form.Top()); }
    std::string Left() { return platform::FormatSingle(form_->Form.Left()); }

    void ExpectDesignState() {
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

// Another program removed the folder the window shows: there is no path left to remember.
TEST_F(SettingsTest, AShownFolderRemovedBeforeExitIsRememberedAsTheProgramFolderQuietly) {
    const auto expected = LinesFor(programFolder_);
    platform::ChangeFolder(workFolder_);
    std::filesystem::remove(workFolder_);
    EXPECT_EQ(SaveAndRead(), FileOf(expected));
    EXPECT_TRUE(dialogs_.Shown().empty());
    EXPECT_EQ(platform::CurrentFolder(), programFolder_);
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
    const float height = form_->Form.Height();
    const float width = form_->Form.Width();
    const float top = form_->Form.Top();
    const float left = form_->Form.Left();

    NewWindow();
    Code::AboutTop = 0;
    Code::AboutLeft = 0;
    Code::LoadSettings(*form_);

    EXPECT_EQ(form_->Form.Height(), height);
    EXPECT_EQ(form_->Form.Width(), width);
    EXPECT_EQ(form_->Form.Top(), top);
    EXPECT_EQ(form_->Form.Left(), left);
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
    const float height = form_->Form.Height();
    Code::LoadSettings(*form_);
    EXPECT_FALSE(Exists(programFolder_ + "/pelbo.ini"));
    ExpectDesignState();
    EXPECT_EQ(form_->Form.Height(), height);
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

std::string WithLine(std::size_t index, const std::string& text) {
    auto lines = GoodLines();
    lines[index] = text;
    return FileOf(lines);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedSettings,
    ::testing::Values(Malformed{"empty", ""}, Malformed{"seventeen_lines", Without(1)},
                      Malformed{"header_only", Without(17)},
                      Malformed{"other_version", WithLine(0, "pelbo 1.1 ini file")},
                      Malformed{"trailer_case", WithLine(17, "End of file")},
                      Malformed{"header_blank", WithLine(0, "pelbo 1.0 ini file ")}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SettingsTest, LinesAfterTheTrailerAreIgnoredAndBlanksAroundNumbersAccepted) {
    auto lines = GoodLines();
    lines[13] = "  10 ";
    lines.push_back("anything at all");
    WriteBytes(programFolder_ + "/pelbo.ini", FileOf(lines));
    Code::LoadSettings(*form_);
    EXPECT_EQ(Code::AboutTop, 10);
    EXPECT_EQ(platform::CurrentFolder(), "/");
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(SettingsTest, SkipSavedOnShowsItsRememberedValueUnlocked) {
    WriteBytes(programFolder_ + "/pelbo.ini", FileOf(GoodLines()));
    Code::LoadSettings(*form_);
    EXPECT_EQ(form_->chkSkip.Value(), 1);
    EXPECT_EQ(form_->txtStart.Text(), "1024");
    EXPECT_EQ(form_->txtStart.Tag(), "1024");
    EXPECT_FALSE(form_->txtStart.Locked());
    EXPECT_EQ(form_->txtStart.BackColor(), platform::colour::WindowBackground);
    EXPECT_TRUE(form_->cmdStart.Enabled());
}

TEST_F(SettingsTest, CropSavedOffShowsItsLineLocked) {
    auto lines = GoodLines();
    lines[8] = "0";
    lines[9] = "4096";
    WriteBytes(programFolder_ + "/pelbo.ini", FileOf(lines));
    Code::LoadSettings(*form_);
    EXPECT_EQ(form_->txtLength.Text(), "0");
    EXPECT_EQ(form_->txtLength.Tag(), "4096");
    EXPECT_TRUE(form_->txtLength.Locked());
    EXPECT_EQ(form_->txtLength.BackColor(), platform::colour::ButtonFace);
}

TEST_F(SettingsTest, ARememberedFolderThatIsGoneFallsBackToTheProgramFolder) {
    WriteBytes(programFolder_ + "/pelbo.ini", WithLine(16, workFolder_ + "/gone"));
    Code::LoadSettings(*form_);
    EXPECT_EQ(platform::CurrentFolder(), programFolder_);
    EXPECT_TRUE(dialogs_.Shown().empty());
}

TEST_F(SettingsTest, ANonNumericHeightStopsTheRestWhenTheUserDeclines) {
    WriteBytes(programFolder_ + "/pelbo.ini", WithLine(1, "tall"));
    const float height = form_->Form.Height();
    dialogs_.Answer(PromptAnswer::No);
    Code::LoadSettings(*form_);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].title, "Unexpected Error");
    EXPECT_NE(dialogs_.Shown()[0].text.find("Error#: 13\r\n"), std::string::npos);
    EXPECT_EQ(form_->Form.Height(), height);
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

TEST_F(SettingsTest, AFailedWriteCanBeRetriedOrGivenUp) {
    platform::ChangeFolder(workFolder_);
    const std::string complete = FileOf(LinesFor(workFolder_));
    platform::ChangeFolder(workFolder_);
    platform::faults::FailAt(platform::faults::Step::Write, ENOSPC, 3);
    dialogs_.Answer(PromptAnswer::Retry);
    EXPECT_EQ(SaveAndRead(), complete);

    platform::ChangeFolder(workFolder_);
    platform::faults::FailAt(platform::faults::Step::Write, ENOSPC, 3);
    dialogs_.Answer(PromptAnswer::Cancel);
    const std::string shortened = SaveAndRead();
    EXPECT_EQ(shortened, complete.substr(0, shortened.size()));
    EXPECT_LT(shortened.size(), complete.size());
    EXPECT_EQ(dialogs_.Shown().at(1).title, "Error# 61");
}

}  // namespace
