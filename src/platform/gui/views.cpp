#include "platform/views.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <set>

#include "platform/current_folder.h"
#include "platform/drives.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/file_entry_delegate.h"
#include "platform/files.h"
#include "platform/folder_listing.h"
#include "platform/names.h"
#include "platform/qt_peer.h"

// The views are plain item widgets that this file fills, not views on Qt's QFileSystemModel:
// that model reads folders in a thread of its own and shows their entries later, where the
// program reads a view's entries as soon as it has set its path, and it names files as text,
// where a name must stay its bytes.

namespace platform {

namespace {

void RequireFolder(const std::string& path) {
    if (!LeadsToFolder(path)) {
        Raise(err::PathNotFound);
    }
}

std::string CurrentFolderOrRoot() {
    try {
        return CurrentFolder();
    } catch (const Error&) {
        return "/";
    }
}

// Names in the order they are shown: by their renderings, without regard to case as Qt folds
// it; names that fold alike keep the order of their bytes, in which the listing gives them.
std::vector<std::string> InShownOrder(std::vector<std::string> names) {
    struct Keyed {
        QString key;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (auto& name : names) {
        keyed.push_back({ToQt(DisplayName(name)).toCaseFolded(), std::move(name)});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key.compare(b.key) < 0; });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        names[i] = std::move(keyed[i].name);
    }
    return names;
}

// A folder that may be entered but not read shows as empty.
std::vector<std::string> Readable(std::vector<std::string> (*list)(const std::string&),
                                  const std::string& folder) {
    try {
        return InShownOrder(list(folder));
    } catch (const Error& error) {
        if (error.Number() == err::PermissionDenied) {
            return {};
        }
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
    widget->show();
    return std::make_unique<Peer>(widget);
}

// Each entry keeps the bytes of its name or path; what it shows is their rendering.
constexpr int kBytesRole = Qt::UserRole;

QString Shown(const std::string& bytes) {
    return ToQt(DisplayName(bytes));
}

QByteArray BytesToQt(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string BytesOf(const QVariant& data) {
    const QByteArray bytes = data.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

DriveList::DriveList(Container& parent, std::string name)
    : Control(NewViewPeer<QComboBox>(ClientPeerOf(parent).Widget(), name), name),
      drive_(DriveOf(CurrentFolderOrRoot())) {
    auto* box = ThePeer().As<QComboBox>();
    Refresh();
    QObject::connect(box, &QComboBox::activated, [this, box](int index) {
        const std::string picked = BytesOf(box->itemData(index));
        RunHandler([this, picked] { Pick(picked); });
    });
}

void DriveList::SetDrive(const std::string& path) {
    Pick(DriveOf(path));
}

void DriveList::Pick(const std::string& drive) {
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
        box->addItem(icon, Shown(drive), BytesToQt(drive));
    }
    Show(drive_);
}

// Selects the entry of `drive`; a volume that has gone since the list was read keeps its
// entry until the next refresh.
void DriveList::Show(const std::string& drive) {
    auto* box = ThePeer().As<QComboBox>();
    const QSignalBlocker blocker(box);
    int index = box->findData(BytesToQt(drive));
    if (index < 0) {
        box->addItem(box->style()->standardIcon(QStyle::SP_DriveHDIcon), Shown(drive),
                     BytesToQt(drive));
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
        const std::string path = BytesOf(item->data(0, kBytesRole));
        RunHandler([this, path] { SetPath(path); });
    });
}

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

void FolderTree::Rebuild() {
    auto* tree = ThePeer().As<QTreeWidget>();
    const QSignalBlocker blocker(tree);
    tree->setUpdatesEnabled(false);
    tree->clear();
    const QIcon open = tree->style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = tree->style()->standardIcon(QStyle::SP_DirClosedIcon);

    auto* item = new QTreeWidgetItem(tree, QStringList(QStringLiteral("/")));
    item->setData(0, kBytesRole, BytesToQt("/"));
    item->setIcon(0, open);
    std::string chain = "/";
    std::size_t start = 1;
    while (start < path_.size()) {
        std::size_t end = path_.find('/', start);
        if (end == std::string::npos) {
            end = path_.size();
        }
        if (end > start) {
            const std::string part = path_.substr(start, end - start);
            chain = JoinPath(chain, part);
            item = new QTreeWidgetItem(item, QStringList(Shown(part)));
            item->setData(0, kBytesRole, BytesToQt(chain));
            item->setIcon(0, open);
        }
        start = end + 1;
    }
    QTreeWidgetItem* current = item;
    for (const auto& folder : Readable(ListSubfolders, path_)) {
        auto* child = new QTreeWidgetItem(current, QStringList(Shown(folder)));
        child->setData(0, kBytesRole, BytesToQt(JoinPath(path_, folder)));
        child->setIcon(0, closed);
    }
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
    // The rows are as wide as the list: a name too long is shortened, never scrolled to.
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setItemDelegate(new FileEntryDelegate(list, states_));
    Reload(false);
    QObject::connect(list, &QListWidget::itemSelectionChanged,
                     [this] { RunHandler(OnSelectionChange); });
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
    std::set<std::string> selected;
    if (keepSelection) {
        for (const QListWidgetItem* item : list->selectedItems()) {
            selected.insert(BytesOf(item->data(kBytesRole)));
        }
    }
    const std::vector<std::string> names = Readable(ListFiles, path_);
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(names.size()));
    for (const auto& name : names) {
        shown.append(Shown(name));
    }
    const QSignalBlocker blocker(list);
    list->setUpdatesEnabled(false);
    list->clear();
    states_ = ListedStates(path_, names);
    list->addItems(shown);  // in one go: adding items one by one costs the view far more
    {
        const QSignalBlocker quiet(list->model());  // the view has yet to lay out the entries
        for (int i = 0; i < list->count(); ++i) {
            list->item(i)->setData(kBytesRole, BytesToQt(names[static_cast<std::size_t>(i)]));
        }
    }
    static_cast<FileEntryDelegate*>(list->itemDelegate())->Describe();
    for (int i = 0; i < list->count(); ++i) {
        if (selected.count(names[static_cast<std::size_t>(i)]) != 0) {
            list->item(i)->setSelected(true);
        }
    }
    list->setUpdatesEnabled(true);
}

std::int32_t FileList::ListCount() const {
    return ThePeer().As<QListWidget>()->count();
}

void FileList::CheckIndex(std::int32_t index) const {
    if (index < 0 || index >= ListCount()) {
        Raise(err::InvalidPropertyValue);
    }
}

std::string FileList::List(std::int32_t index) const {
    CheckIndex(index);
    return BytesOf(ThePeer().As<QListWidget>()->item(index)->data(kBytesRole));
}

bool FileList::Selected(std::int32_t index) const {
    CheckIndex(index);
    return ThePeer().As<QListWidget>()->item(index)->isSelected();
}

void FileList::SetSelected(std::int32_t index, bool selected) {
    CheckIndex(index);
    ThePeer().As<QListWidget>()->item(index)->setSelected(selected);
}

void FileList::ShowEntry(std::int32_t index) {
    CheckIndex(index);
    auto* list = ThePeer().As<QListWidget>();
    const QModelIndex entry = list->model()->index(index, 0);
    list->selectionModel()->setCurrentIndex(entry, QItemSelectionModel::NoUpdate);
    list->scrollTo(entry);
}

std::optional<FileState> FileList::ListedState(std::int32_t index) const {
    CheckIndex(index);
    return states_[static_cast<std::size_t>(index)];
}

}  // namespace platform
