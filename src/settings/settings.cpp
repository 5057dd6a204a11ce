#include "settings/settings.h"

#include <array>
#include <functional>
#include <optional>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/program.h"
#include "prompt/prompt.h"
#include "ui/frm_about.h"
#include "ui/frm_main.h"

namespace Code {

namespace {

constexpr const char* kHeader = "pelbo 1.0 ini file";
constexpr const char* kTrailer = "end of file";
constexpr std::size_t kLineCount = 18;

// A folder whose name holds a line break cannot stand on one line of the file; the program
// folder, where the next start would fall back to, takes its place so the file keeps its shape.
std::string RememberableFolder(const std::string& folder) {
    return folder.find_first_of("\r\n") == std::string::npos ? folder : platform::ProgramFolder();
}

// A shown folder that another program has removed has no path left to remember; the next
// start would fall back to the program folder, so that is remembered, without a word.
std::string FolderToRemember() {
    try {
        return RememberableFolder(platform::CurrentFolder());
    } catch (const platform::Error& error) {
        if (error.Number() != platform::err::FileNotFound &&
            error.Number() != platform::err::PathNotFound) {
            throw;
        }
        return platform::ProgramFolder();
    }
}

void EnterProgramFolder() {
    platform::ChangeFolder(platform::ProgramFolder());
}

}  // namespace

void SaveSettings(frmMain& form) {
    std::optional<platform::TextWriter> file;
    std::string folder;
    // Permission denied, at any step, stops quietly: a program folder the user may not write
    // to simply keeps no settings.
    const std::initializer_list<platform::ErrorNumber> quiet = {platform::err::PermissionDenied};
    if (!RetryStep([&] { folder = FolderToRemember(); }, quiet) ||
        !RetryStep(EnterProgramFolder, quiet) ||
        !RetryStep([&] { file = platform::TextWriter::Create(SettingsFileName); }, quiet)) {
        return;
    }
    const std::array<std::function<std::string()>, kLineCount> lines = {
        [] { return std::string(kHeader); },
        [&] { return platform::FormatSingle(form.Form.Height()); },
        [&] { return platform::FormatSingle(form.Form.Width()); },
        [&] { return platform::FormatSingle(form.Form.Top()); },
        [&] { return platform::FormatSingle(form.Form.Left()); },
        [&] { return form.txtStart.Text(); },
        [&] { return form.txtStart.Tag(); },
        [&] { return std::to_string(form.txtStart.BackColor()); },
        [&] { return form.txtLength.Text(); },
        [&] { return form.txtLength.Tag(); },
        [&] { return std::to_string(form.txtLength.BackColor()); },
        [&] { return std::to_string(form.chkSkip.Value()); },
        [&] { return std::to_string(form.chkCrop.Value()); },
        [] { return std::to_string(AboutTop); },
        [] { return std::to_string(AboutLeft); },
        [&] { return std::to_string(form.Form.WindowState()); },
        [&] { return folder; },
        [] { return std::string(kTrailer); },
    };
    for (const auto& line : lines) {
        if (!RetryStep([&] { file->WriteLine(line()); }, quiet)) {
            return;
        }
    }
    RetryStep([&] { file->Close(); }, quiet);
}

void LoadSettings(frmMain& form) {
    if (!RetryStep(EnterProgramFolder, {})) {
        return;
    }
    std::optional<platform::TextReader> file;
    if (!RetryStep([&] { file = platform::TextReader::Open(SettingsFileName); },
                   {platform::err::FileNotFound})) {
        return;
    }
    // Lines not read stay empty, so a short file never has its trailer.
    std::array<std::string, kLineCount> line;
    for (auto& text : line) {
        platform::ErrorNumber failure = 0;
        if (!RetryStep([&] { text = file->ReadLine(); }, {platform::err::PastEndOfFile},
                       &failure)) {
            if (failure == platform::err::PastEndOfFile) {
                break;
            }
            return;
        }
    }
    if (!RetryStep([&] { file->Close(); }, {})) {
        return;
    }
    if (line[0] != kHeader || line[17] != kTrailer) {
        RemoveFile(SettingsFileName);
        return;
    }
    const std::array<std::function<void()>, 16> apply = {
        [&] { form.Form.SetHeight(platform::ParseSingle(line[1])); },
        [&] { form.Form.SetWidth(platform::ParseSingle(line[2])); },
        [&] { form.Form.SetTop(platform::ParseSingle(line[3])); },
        [&] { form.Form.SetLeft(platform::ParseSingle(line[4])); },
        [&] { form.txtStart.SetText(line[5]); },
        [&] { form.txtStart.SetTag(line[6]); },
        [&] { form.txtStart.SetBackColor(platform::ParseLong(line[7])); },
        [&] { form.txtLength.SetText(line[8]); },
        [&] { form.txtLength.SetTag(line[9]); },
        [&] { form.txtLength.SetBackColor(platform::ParseLong(line[10])); },
        [&] { form.chkSkip.SetValue(platform::ParseInteger(line[11])); },
        [&] { form.chkCrop.SetValue(platform::ParseInteger(line[12])); },
        [&] { AboutTop = platform::ParseInteger(line[13]); },
        [&] { AboutLeft = platform::ParseInteger(line[14]); },
        [&] { form.Form.SetWindowState(platform::ParseInteger(line[15])); },
        [&] { ChangeToFolder(line[16]); },
    };
    for (const auto& step : apply) {
        if (!RetryStep(step, {})) {
            return;
        }
    }
}

void ChangeToFolder(const std::string& folderPath) {
    try {
        platform::ChangeFolder(folderPath);
    } catch (const platform::Error&) {
        EnterProgramFolder();
    }
}

}  // namespace Code
