#include "settings/settings.h"

#include <array>
#include <functional>
#include <optional>

#include "platform/current_folder.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/numbers.h"
#include "platform/places.h"
#include "platform/program.h"
#include "platform/replacement.h"
#include "prompt/prompt.h"
#include "settings/settings_lines.h"
#include "ui/frm_main.h"

namespace Code {

namespace {

// Bigger than any file the program writes by far; a file beyond these is of the wrong shape,
// and reading it stops there.
constexpr std::int64_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxLineBytes = 4 * 1024;

// Where the settings live. An installed program keeps them in the user's own settings folder,
// root's too: it never writes into a folder of the system, and what a package takes away
// again is only what it brought. Any other program (the build tree's, or one unpacked into a
// folder of the user's) keeps them in its own folder while a settings file is there or one can
// be made there, and in the user's settings folder otherwise. A program folder that others may
// change, or whose settings file is a link someone else made, is passed over: what the program
// would write there could land in any file of this user.
struct SettingsPlace {
    std::string folder;
    bool inProgramFolder;

    // The folder a first start shows, and where a lost folder falls back to.
    std::string StartFolder() const { return inProgramFolder ? folder : platform::HomeFolder(); }
};

SettingsPlace FindSettingsPlace() {
    const std::string program = platform::ProgramFolder();
    const std::string file = program + "/" + SettingsFileName;
    if (!platform::InstalledProgram() && !platform::OthersMayChange(program) &&
        platform::FollowsOnlyTrustedLinks(file) &&
        (platform::NameExists(file) || platform::MayCreateFilesIn(program))) {
        return {program, true};
    }
    return {platform::UserConfigFolder() + "/pelbo", false};
}

// A folder whose name holds a line break cannot stand on one line of the file, nor one longer
// than a line may be; the start folder, where the next start would fall back to, takes its
// place so the file keeps its shape.
std::string RememberableFolder(const std::string& folder, const SettingsPlace& place) {
    const bool fits =
        folder.size() <= kMaxLineBytes && folder.find_first_of("\r\n") == std::string::npos;
    return fits ? folder : place.StartFolder();
}

// When the settings were not applied to the end, the view goes to the start folder. The
// program folder is that already; a user's settings folder is no place to start in.
void LeaveSettingsFolder(const SettingsPlace& place) {
    if (place.inProgramFolder) {
        return;
    }
    try {
        platform::ChangeFolder(place.StartFolder());
    } catch (const platform::Error&) {
        // the current folder stays
    }
}

// A shown folder that another program has removed has no path left to remember; the next
// start would fall back to the start folder, so that is remembered, without a word.
std::string FolderToRemember(const SettingsPlace& place) {
    try {
        return RememberableFolder(platform::CurrentFolder(), place);
    } catch (const platform::Error& error) {
        if (error.Number() != platform::err::FileNotFound &&
            error.Number() != platform::err::PathNotFound) {
            throw;
        }
        return place.StartFolder();
    }
}

}  // namespace

void SaveSettings(frmMain& form) {
    const SettingsPlace place = FindSettingsPlace();
    std::optional<platform::TextReplacement> file;
    SettingsSource source{form, {}};
    // Permission denied, at any step, stops quietly: a folder the user may not write to simply
    // keeps no settings. The new file takes the old one's place only once it is complete, so
    // whatever stops the saving, the old file stays whole.
    const std::initializer_list<platform::ErrorNumber> quiet = {platform::err::PermissionDenied};
    if (!RetryStep([&] { source.folder = FolderToRemember(place); }, quiet) ||
        !RetryStep(
            [&] {
                if (!place.inProgramFolder) {
                    platform::MakeFolders(place.folder);
                }
                platform::ChangeFolder(place.folder);
            },
            quiet) ||
        !RetryStep([&] { file = platform::TextReplacement::Begin(SettingsFileName); }, quiet)) {
        return;
    }
    for (const SettingsLine& line : SettingsLines()) {
        if (!RetryStep([&] { file->WriteLine(line.write(source)); }, quiet)) {
            return;
        }
    }
    RetryStep([&] { file->Commit(); }, quiet);
}

void LoadSettings(frmMain& form) {
    const SettingsPlace place = FindSettingsPlace();
    if (!place.inProgramFolder && !platform::NameExists(place.folder)) {
        LeaveSettingsFolder(place);
        return;
    }
    if (!RetryStep([&] { platform::ChangeFolder(place.folder); }, {})) {
        return;
    }
    std::optional<platform::TextReader> file;
    const auto& table = SettingsLines();
    std::int64_t fileBytes = 0;
    if (!RetryStep([&] { file = platform::Folder::Current().OpenText(SettingsFileName); },
                   {platform::err::FileNotFound}) ||
        !RetryStep([&] { fileBytes = platform::Folder::Current().Length(SettingsFileName); }, {})) {
        LeaveSettingsFolder(place);
        return;
    }
    // Lines not read stay empty, so a short file never has its trailer.
    std::array<std::string, kSettingsLineCount> line;
    bool rightShape = fileBytes <= kMaxFileBytes;
    for (std::size_t index = 0; rightShape && index < line.size(); ++index) {
        platform::ErrorNumber failure = 0;
        if (!RetryStep([&] { line[index] = file->ReadLine(kMaxLineBytes); },
                       {platform::err::PastEndOfFile}, &failure)) {
            if (failure == platform::err::PastEndOfFile) {
                break;
            }
            LeaveSettingsFolder(place);
            return;
        }
        rightShape = line[index].size() <= kMaxLineBytes;
    }
    if (!RetryStep([&] { file->Close(); }, {})) {
        LeaveSettingsFolder(place);
        return;
    }
    if (!rightShape || line[ini::Header] != table[ini::Header].fixed ||
        line[ini::Trailer] != table[ini::Trailer].fixed) {
        RemoveFile(platform::Folder::Current(), SettingsFileName);
        LeaveSettingsFolder(place);
        return;
    }
    for (std::size_t index = 0; index < table.size(); ++index) {
        if (table[index].apply && !RetryStep([&] { table[index].apply(form, line[index]); }, {})) {
            LeaveSettingsFolder(place);
            return;
        }
    }
}

void ChangeToFolder(const std::string& folderPath) {
    try {
        platform::ChangeFolder(folderPath);
    } catch (const platform::Error&) {
        platform::ChangeFolder(FindSettingsPlace().StartFolder());
    }
}

}  // namespace Code
