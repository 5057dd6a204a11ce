/*
 * Shows drives, folders and files in three Qt widgets, each kept in step with a drive or path
 * string that its control holds. A constructor takes the starting value from the current folder,
 * fills the widget and, for the drive box and the folder tree, connects the user's choice to the
 * same method that a caller's change goes through. That method stores the new value, redraws and
 * then calls OnChange. The file list has no such callback here, and none of the three updates
 * another, so their owner has to pass a change along.
 */
#include "platform/views.h"

#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QTreeWidget>
#include <set>

#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/qt_peer.h"

namespace platform {

namespace {

// stat follows links, so a link to a folder counts as one; a path that cannot be examined counts
// as no folder.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void RequireFolder(const std::string& path) {
    if (!IsFolder(path)) {
        Raise(err::PathNotFound);
    }
}

// The current folder may have been removed; falling back to the root lets a control still be
// built.
std::string CurrentFolderOrRoot() {
    try {
        return CurrentFolder();
    } catch (const Error&) {
        return "/";
    }
}

// A folder that may be entered but not read shows as empty.
std::vector<std::string> Readable(std::vector<std::string> (*list)(const std::string&),
                                  const std::string& folder) {
    try {
        return list(folder);
    } catch (const Error& error) {
        if (error.Number() == err::PermissionDenied) {
            return {};
        }
        // Other failures, such as a folder that has gone, reach the caller instead of passing for
        // an empty folder.
        throw;
    }
}

// Enter in the tree activates its current folder rather than pressing the default button.
class FolderTreeWidget : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // Qt sends ShortcutOverride before it tries shortcuts; accepting it makes the key
                // arrive as an ordinary key press, from which the view emits itemActivated.
                event->accept();
                return true;
            }
        }
        return QTreeWidget::event(event);
    }
};

template <class W>
std::unique_ptr<Peer> NewViewPeer(QWidget* parent, const std::string& name) {
    auto* widget = new W(parent);
    widget->setObjectName(ToQt(name));
    // A child added to a parent that is already visible stays hidden until it is shown.
    widget->show();
    return std::make_unique<Peer>(widget);
}

// Item data under this role holds the full path, since an item's text is only the last part of it.
constexpr int kPathRole = Qt::UserRole;

}  // namespace

DriveList::DriveList(Container& parent, std::string name)
    : Control(NewViewPeer<QComboBox>(ClientPeerOf(parent).Widget(), name), name),
      drive_(DriveOf(CurrentFolderOrRoot())) {
    auto* box = ThePeer().As<QComboBox>();
    Refresh();
    QObject::connect(box, &QComboBox::activated, [this, box](int index) {
        const std::string picked = FromQt(box->itemData(index).toString());
        // The lambda holds its own copy of the text, so Pick's reference stays good even if
        // OnChange refills the box.
        RunHandler([this, picked] { Pick(picked); });
    });
}

void DriveList::SetDrive(const std::string& path) {
    Pick(DriveOf(path));
}

void DriveList::Pick(const std::string& drive) {
    // Choosing the current drive again only puts the selection back; OnChange is kept for a real
    // change.
    if (drive == drive_) {
        Show(drive_);
        return;
    }
    drive_ = drive;
    Show(drive_);
    if (OnChange) {
        OnChange();
    }
}

void DriveList::Refresh() {
    auto* box = ThePeer().As<QComboBox>();
    const QSignalBlocker blocker(box);
    box->clear();
    const QIcon icon = box->style()->standardIcon(QStyle::SP_DriveHDIcon);
    for (const auto& drive : Drives()) {
        box->addItem(icon, ToQt(drive), ToQt(drive));
    }
    // Clearing the box lost the selection; Show restores it, adding an entry for drive_ if the new
    // list lacks one.
    Show(drive_);
}

// Selects the entry of `drive`; a volume that has gone since the list was read keeps its
// entry until the next refresh.
void DriveList::Show(const std::string& drive) {
    auto* box = ThePeer().As<QComboBox>();
    // A blocker restores the state it found, so signals stay blocked when Refresh, which has its
    // own, calls this.
    const QSignalBlocker blocker(box);
    int index = box->findData(ToQt(drive));
    if (index < 0) {
        box->addItem(box->style()->standardIcon(QStyle::SP_DriveHDIcon), ToQt(drive), ToQt(drive));
        // The new entry goes last: with three entries before, the count is now 4 and the index 3.
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

FolderTree::FolderTree(Container& parent, std::string name)
    : Control(NewViewPeer<FolderTreeWidget>(ClientPeerOf(parent).Widget(), name), name),
      path_(CurrentFolderOrRoot()) {
    auto* tree = ThePeer().As<QTreeWidget>();
    tree->setHeaderHidden(true);
    tree->setRootIsDecorated(false);
    tree->setIndentation(12);
    tree->setTabKeyNavigation(false);
    tree->setUniformRowHeights(true);
    Rebuild();
    QObject::connect(tree, &QTreeWidget::itemActivated, [this](QTreeWidgetItem* item, int) {
        const std::string path = FromQt(item->data(0, kPathRole).toString());
        // SetPath rebuilds the tree and so deletes the activated item; the path was copied out of
        // it beforehand.
        RunHandler([this, path] { SetPath(path); });
    });
}

// Paths are compared as text, so "/usr/" and "/usr" count as different. The folder is checked
// before path_ changes, so a bad path raises an error and leaves both the tree and path_ as they
// were.
void FolderTree::SetPath(const std::string& path) {
    if (path == path_) {
        return;
    }
    RequireFolder(path);
    path_ = path;
    Rebuild();
    if (OnChange) {
        OnChange();
    }
}

void FolderTree::Refresh() {
    Rebuild();
}

// Draws the root, the chain of folders down to path_ and the direct subfolders of path_; siblings
// of the folders along the chain are left out.
void FolderTree::Rebuild() {
    auto* tree = ThePeer().As<QTreeWidget>();
    const QSignalBlocker blocker(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    const QIcon open = tree->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = tree->style()->standardIcon(QStyle::SP_DirClosedIcon);

    auto* item = new QTreeWidgetItem(tree, QStringList(QStringLiteral("/")));
    item->setData(0, kPathRole, QStringLiteral("/"));
    item->setIcon(0, open);
    std::string chain = "/";
    // Starts after the leading slash, which path_ must have. For "/" the loop does not run and the
    // root itself is the current item.
    std::size_t start = 1;
    while (start < path_.size()) {
        std::size_t end = path_.find('/', start);
        if (end == std::string::npos) {
            end = path_.size();
        }
        // Doubled slashes give empty parts, which are skipped: "/usr//lib" yields "usr", nothing
        // at position 5, then "lib".
        if (end > start) {
            const std::string part = path_.substr(start, end - start);
            chain = JoinPath(chain, part);
            item = new QTreeWidgetItem(item, QStringList(ToQt(part)));
            item->setData(0, kPathRole, ToQt(chain));
            item->setIcon(0, open);
        }
        start = end + 1;
    }
    QTreeWidgetItem* current = item;
    for (const auto& folder : Readable(ListSubfolders, path_)) {
        auto* child = new QTreeWidgetItem(current, QStringList(ToQt(folder)));
        child->setData(0, kPathRole, ToQt(JoinPath(path_, folder)));
        child->setIcon(0, closed);
    }
    // New items start collapsed, which would hide everything below the root.
    tree->expandAll();
    tree->setCurrentItem(current);
    tree->setUpdatesEnabled(true);
    tree->scrollToItem(current);
}

FileList::FileList(Container& parent, std::string name)
    : Control(NewViewPeer<QListWidget>(ClientPeerOf(parent).Widget(), name), name),
      path_(CurrentFolderOrRoot()) {
    auto* list = ThePeer().As<QListWidget>();
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setTabKeyNavigation(false);
    list->setUniformItemSizes(true);
    Reload(false);
}

void FileList::SetPath(const std::string& path) {
    if (path == path_) {
        return;
    }
    RequireFolder(path);
    path_ = path;
    Reload(false);
}

void FileList::Refresh() {
    Reload(true);
}

void FileList::Reload(bool keepSelection) {
    auto* list = ThePeer().As<QListWidget>();
    std::set<QString> selected;
    if (keepSelection) {
        for (const QListWidgetItem* item : list->selectedItems()) {
            selected.insert(item->text());
        }
    }
    QStringList names;
    // The folder is read before the widget is touched, so an error here leaves the old entries on
    // display.
    for (const auto& name : Readable(ListFiles, path_)) {
        names.append(ToQt(name));
    }
    const QSignalBlocker blocker(list);
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(names);
    if (!selected.empty()) {
        for (int i = 0; i < list->count(); ++i) {
            if (selected.count(list->item(i)->text()) != 0) {
                list->item(i)->setSelected(true);
            }
        }
    }
    list->setUpdatesEnabled(true);
}

std::int32_t FileList::ListCount() const {
    return ThePeer().As<QListWidget>()->count();
}

// Qt returns a null item for an index out of range, so the accessors below call this before they
// use one. With three files 0 to 2 pass; an empty list refuses every index.
void FileList::CheckIndex(std::int32_t index) const {
    if (index < 0 || index >= ListCount()) {
        Raise(err::InvalidPropertyValue);
    }
}

std::string FileList::List(std::int32_t index) const {
    CheckIndex(index);
    return FromQt(ThePeer().As<QListWidget>()->item(index)->text());
}

bool FileList::Selected(std::int32_t index) const {
    CheckIndex(index);
    return ThePeer().As<QListWidget>()->item(index)->isSelected();
}

void FileList::SetSelected(std::int32_t index, bool selected) {
    CheckIndex(index);
    // Extended selection lets this add or remove one item without disturbing the others.
    ThePeer().As<QListWidget>()->item(index)->setSelected(selected);
}

}  // namespace platform
