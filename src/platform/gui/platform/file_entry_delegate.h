#pragma once

#include <QAccessible>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

#include "platform/files.h"

namespace platform {

// Draws each file's size at the right of its row and its name in the room left, shortened in
// the middle when it is too long; the tool-tip names the file with its exact size, and so does
// what a screen reader hears of it. The entry's text stays the name, so selection, keys and
// type-ahead find files by it alone.
class FileEntryDelegate : public QStyledItemDelegate, public QAccessible::ActivationObserver {
public:
    // `states` is the list's own, row by row, and outlives the delegate.
    FileEntryDelegate(QListWidget* list, const std::vector<std::optional<FileState>>& states);
    ~FileEntryDelegate() override;
    FileEntryDelegate(const FileEntryDelegate&) = delete;
    FileEntryDelegate& operator=(const FileEntryDelegate&) = delete;

    // Gives each entry its exact size for a screen reader, once one listens: with none, the
    // data would only make a long list slower to show.
    void Describe();
    void accessibilityActiveChanged(bool active) override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    const FileState* StateOf(int row) const;
    QString SizeOf(int row) const;

    QListWidget* list_;
    const std::vector<std::optional<FileState>>& states_;
    bool listening_ = QAccessible::isActive();  // then told of each change
};

}  // namespace platform
