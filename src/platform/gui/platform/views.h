#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/files.h"

// The drive selector, the folder tree and the file list. Each reads what it shows at once,
// when it is created, when its drive or path is set and when it is refreshed.

namespace platform {

class DriveList : public Control {
public:
    DriveList(Container& parent, std::string name);

    // The root folder of the volume shown (see drives.h).
    const std::string& Drive() const { return drive_; }
    // Shows the volume that holds `path`; when that is another one, runs OnChange.
    void SetDrive(const std::string& path);
    void Refresh();

    // Runs when the drive changes, by SetDrive or by the user's pick.
    std::function<void()> OnChange;

private:
    void Show(const std::string& drive);
    void Pick(const std::string& drive);
    std::string drive_;
};

// The chain of folders from "/" to the folder shown, and that folder's subfolders. Activating
// one (double click, or Enter) makes it the path.
class FolderTree : public Control {
public:
    FolderTree(Container& parent, std::string name);

    const std::string& Path() const { return path_; }
    // Shows the folder `path`; when it is another one, runs OnChange. A path that is not a
    // folder fails with 76 "Path not found".
    void SetPath(const std::string& path);
    void Refresh();

    std::function<void()> OnChange;

private:
    void Rebuild();
    std::string path_;
};

// The files of a folder (regular files and links to them, no dot files), sorted by name
// without regard to case; several may be selected: ranges with Shift, single additions with
// Ctrl, all with Ctrl+A.
class FileList : public Control {
public:
    FileList(Container& parent, std::string name);

    const std::string& Path() const { return path_; }
    // Shows the files of the folder `path`; a path that is not a folder fails with 76.
    void SetPath(const std::string& path);
    // Reads the folder again; the files still there stay selected.
    void Refresh();

    std::int32_t ListCount() const;
    // Entry `index`, from 0; an index outside the list fails with 380.
    std::string List(std::int32_t index) const;
    bool Selected(std::int32_t index) const;
    void SetSelected(std::int32_t index, bool selected);
    // Puts the keyboard on entry `index` and scrolls it into view; the selection stays.
    void ShowEntry(std::int32_t index);
    // The file of entry `index` as it was when the list was read; nothing when it could not
    // be looked at then.
    std::optional<FileState> ListedState(std::int32_t index) const;

    // Runs when the selection changes, by the user or by SetSelected; not when the list is
    // read again.
    std::function<void()> OnSelectionChange;

private:
    void Reload(bool keepSelection);
    void CheckIndex(std::int32_t index) const;
    std::string path_;
    std::vector<std::optional<FileState>> states_;  // one for each entry, in the list's order
};

}  // namespace platform
