/*
 * Draws the rows of a file list with the name on the left, shortened in its middle to fit, and the
 * size on the right; a tooltip gives the whole name and exact length. Row numbers index the vector
 * of file states, so list and vector must keep the same order. While accessibility is active,
 * Describe also writes the exact lengths into the list's items, and it has to run again after the
 * entries change.
 */
#include "platform/file_entry_delegate.h"

#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

#include "platform/entry_text.h"
#include "platform/qt_peer.h"

namespace platform {

FileEntryDelegate::FileEntryDelegate(QListWidget* list,
                                     const std::vector<std::optional<FileState>>& states)
    : QStyledItemDelegate(list), list_(list), states_(states) {
    QAccessible::installActivationObserver(this);
}

FileEntryDelegate::~FileEntryDelegate() {
    QAccessible::removeActivationObserver(this);
}

// The view need not hear of each piece of data, which would cost as much as adding the entries.
void FileEntryDelegate::Describe() {
    if (!listening_) {
        return;
    }
    const QSignalBlocker quiet(list_->model());
    for (int i = 0; i < list_->count(); ++i) {
        if (const auto* state = StateOf(i)) {
            list_->item(i)->setData(Qt::AccessibleDescriptionRole, ToQt(ExactSize(state->length)));
        }
    }
}

// Turning it on describes the entries already in the list; turning it off leaves their
// descriptions in place, as Describe then returns at once.
void FileEntryDelegate::accessibilityActiveChanged(bool active) {
    listening_ = active;
    Describe();
}

void FileEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    // The text's margins inside the row, as the style keeps them.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect room = item.rect.adjusted(margin, 0, -margin, 0);
    const QString name = item.text;
    // The style draws the row's background and selection without text; were the name left in, it
    // would appear beneath the shortened one.
    item.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    const QFontMetrics& metrics = item.fontMetrics;
    const QString size = SizeOf(index.row());
    // The two spaces are the gap between name and size. A row without a size leaves its name the
    // full width.
    const int sizeWidth = size.isEmpty() ? 0 : metrics.horizontalAdvance(size + "  ");
    const QRect nameRoom = room.adjusted(0, 0, -sizeWidth, 0);
    const auto widthOf = [&metrics](const std::u32string& text) {
        return metrics.horizontalAdvance(QString::fromStdU32String(text));
    };
    const QString shown = QString::fromStdU32String(
        ShortenInMiddle(name.toStdU32String(), nameRoom.width(), widthOf));

    // Disabled is tested first, so a disabled row in an active window still gets the disabled
    // colours.
    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role =
        (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    // The painter belongs to the caller, so its font and pen are put back afterwards.
    painter->save();
    painter->setFont(item.font);
    painter->setPen(item.palette.color(group, role));
    painter->drawText(nameRoom, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter->drawText(room, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, size);
    painter->restore();
}

bool FileEntryDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Other help events, and tooltips away from an entry, go to the base class.
    if (event->type() != QEvent::ToolTip || !index.isValid()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    QString tip = index.data(Qt::DisplayRole).toString();
    if (const auto* state = StateOf(index.row())) {
        tip += "\n" + ToQt(ExactSize(state->length));
    }
    // A name is text, never markup.
    QToolTip::showText(event->globalPos(), Qt::convertFromPlainText(tip, Qt::WhiteSpaceNoWrap),
                       view, option.rect);
    return true;
}

// Null for a negative row, a row past the vector's end or an entry with no state. The pointer
// leads into states_, so it holds until that vector changes.
const FileState* FileEntryDelegate::StateOf(int row) const {
    const auto at = static_cast<std::size_t>(row);
    return row >= 0 && at < states_.size() && states_[at] ? &*states_[at] : nullptr;
}

QString FileEntryDelegate::SizeOf(int row) const {
    const auto* state = StateOf(row);
    return state != nullptr ? ToQt(ShortSize(state->length)) : QString();
}

}  // namespace platform
