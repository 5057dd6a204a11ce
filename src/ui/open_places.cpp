#include "ui/open_places.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "platform/folders.h"
#include "prompt/prompt.h"
#include "ui/frm_main.h"

namespace Code {

namespace {

// `path` read against `base`, without the empty and "." steps a name may have, so the files
// of one folder name it alike ("a//b" and "a/./b" are "a/b").
std::string Absolute(const std::string& path, const std::string& base) {
    const std::string whole =
        path.starts_with('/') || base.empty() ? path : platform::JoinPath(base, path);
    std::string plain;
    std::size_t start = 0;
    while (start <= whole.size()) {
        const std::size_t end = std::min(whole.find('/', start), whole.size());
        const std::string_view step(whole.data() + start, end - start);
        if (!step.empty() && step != ".") {
            plain += (plain.empty() && !whole.starts_with('/')) ? "" : "/";
            plain += step;
        }
        start = end + 1;
    }
    return plain.empty() ? (whole.starts_with('/') ? "/" : ".") : plain;
}

// The folder that holds `path` and the name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

}  // namespace

void OpenPlaces(frmMain& form, const std::vector<std::string>& paths, const std::string& base) {
    if (paths.empty()) {
        return;
    }
    const std::string first = Absolute(paths.front(), base);
    const bool folderGiven = platform::IsFolder(first);
    const std::string folder = folderGiven ? first : Split(first).first;
    if (!RetryStep([&] { platform::ChangeFolder(folder); })) {
        return;
    }
    RetryStep([&] { form.RefreshFiles(); });
    if (folderGiven) {
        return;
    }
    std::vector<std::string> names;
    for (const auto& path : paths) {
        const auto [holder, name] = Split(Absolute(path, base));
        if (holder == folder) {
            names.push_back(name);
        }
    }
    platform::FileList& list = form.File1;
    for (std::int32_t i = 0; i < list.ListCount(); ++i) {
        const bool given = std::find(names.begin(), names.end(), list.List(i)) != names.end();
        list.SetSelected(i, given);
    }
}

}  // namespace Code
