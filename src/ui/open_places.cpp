#include "ui/open_places.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/current_folder.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "prompt/prompt.h"
#include "ui/frm_main.h"

namespace Code {

namespace {

std::string Absolute(const std::string& path, const std::string& base) {
    return path.starts_with('/') || base.empty() ? path : platform::JoinPath(base, path);
}

// The folder that holds `path`, and the name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A file given by a path as the folder shown lists it: its name there and which file it is.
// The same folder may be named in many ways ("a/../b", a link to it), so the file itself is
// what tells whether it is in the folder shown.
struct Given {
    std::string name;
    platform::FileId id;
};

std::optional<Given> Look(const std::string& path) {
    const auto [holder, name] = Split(path);
    const auto state = platform::ListedStates(holder, {name}).front();
    if (!state) {
        return std::nullopt;
    }
    return Given{name, state->id};
}

}  // namespace

void OpenPlaces(frmMain& form, const std::vector<std::string>& paths, const std::string& base) {
    if (paths.empty()) {
        return;
    }
    const std::string first = Absolute(paths.front(), base);
    const bool folderGiven = platform::LeadsToFolder(first);
    const std::string folder = folderGiven ? first : Split(first).first;
    if (!RetryStep([&] { platform::ChangeFolder(folder); })) {
        return;
    }
    RetryStep([&] { form.RefreshFiles(); });
    if (folderGiven) {
        return;
    }
    std::vector<Given> given;
    for (const auto& path : paths) {
        if (auto file = Look(Absolute(path, base))) {
            given.push_back(std::move(*file));
        }
    }
    platform::FileList& list = form.File1;
    std::optional<std::int32_t> firstSelected;
    for (std::int32_t i = 0; i < list.ListCount(); ++i) {
        const std::string name = list.List(i);
        const auto state = list.ListedState(i);
        const bool selected =
            state && std::any_of(given.begin(), given.end(), [&](const Given& file) {
                return file.name == name && file.id == state->id;
            });
        list.SetSelected(i, selected);
        if (selected && !firstSelected) {
            firstSelected = i;
        }
    }
    if (firstSelected) {
        list.ShowEntry(*firstSelected);
    }
}

}  // namespace Code
