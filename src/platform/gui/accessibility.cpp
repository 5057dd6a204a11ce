#include "platform/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>

namespace platform {

namespace {

// A drop-down list whose name is what it is for ("Drive"), its entry the value: Qt on this
// system gives the entry shown as the name too, so that a screen reader says only "/".
class NamedDropDown : public QAccessibleWidget {
public:
    explicit NamedDropDown(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        const auto* box = static_cast<const QComboBox*>(widget());
        switch (kind) {
            case QAccessible::Name:
                return box->accessibleName().isEmpty() ? box->currentText() : box->accessibleName();
            case QAccessible::Value:
                return box->currentText();
            default:
                return QAccessibleWidget::text(kind);
        }
    }

    // Its one child is the list of its entries, as in Qt's own description.
    int childCount() const override { return List() != nullptr ? 1 : 0; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? List() : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child == List() ? 0 : -1;
    }

private:
    QAccessibleInterface* List() const {
        QAbstractItemView* view = static_cast<const QComboBox*>(widget())->view();
        return view != nullptr ? QAccessible::queryAccessibleInterface(view) : nullptr;
    }
};

// A one-line text field that says whether it may be typed into: Qt on this system calls a
// field editable even while it is locked (read-only), so a screen reader would offer typing
// where none goes in. What it holds is read and changed as in Qt's own description.
class LockableField : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface {
public:
    explicit LockableField(QLineEdit* field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface && !Field()->isReadOnly()) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = Field()->isReadOnly();
        state.editable = !state.readOnly;
        state.selectableText = true;
        return state;
    }

    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Value ? Field()->text() : QAccessibleWidget::text(kind);
    }

    // Reading.
    QString text(int startOffset, int endOffset) const override {
        return Field()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(Field()->text().size()); }
    int cursorPosition() const override { return Field()->cursorPosition(); }
    void setCursorPosition(int position) override { Field()->setCursorPosition(position); }
    int selectionCount() const override { return Field()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && Field()->hasSelectedText()) {
            *startOffset = Field()->selectionStart();
            *endOffset = Field()->selectionEnd();
        }
    }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            Field()->deselect();
        }
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0) {
            Field()->setSelection(startOffset, endOffset - startOffset);
        }
    }
    // Where the character stands, as near as the font tells: the numbers of these fields are
    // far shorter than the field, so the text never scrolls.
    QRect characterRect(int offset) const override {
        const QLineEdit* field = Field();
        const QFontMetrics metrics(field->font());
        const QString shown = field->text();
        const QRect inside = field->contentsRect().marginsRemoved(field->textMargins());
        const QRect rect(inside.left() + metrics.horizontalAdvance(shown.left(offset)),
                         inside.top(), metrics.horizontalAdvance(shown.mid(offset, 1)),
                         inside.height());
        return QRect(field->mapToGlobal(rect.topLeft()), rect.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Field()->cursorPositionAt(Field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int startIndex, int /*endIndex*/) override {
        Field()->setCursorPosition(startIndex);
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return {};
    }

    // Changing, while the field is not locked.
    void deleteText(int startOffset, int endOffset) override {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        QLineEdit* field = Field();
        if (!field->isReadOnly()) {
            field->setText(field->text().replace(startOffset, endOffset - startOffset, text));
        }
    }

private:
    QLineEdit* Field() const { return static_cast<QLineEdit*>(widget()); }
};

// Asked before Qt's own descriptions; nothing for what it leaves to them.
QAccessibleInterface* Describe(const QString& className, QObject* object) {
    // A description is made once, often before the control is named.
    if (className == QLatin1String("QComboBox")) {
        return new NamedDropDown(static_cast<QComboBox*>(object));
    }
    if (className == QLatin1String("QLineEdit")) {
        return new LockableField(static_cast<QLineEdit*>(object));
    }
    return nullptr;
}

}  // namespace

void DescribeControlsByName() {
    QAccessible::installFactory(Describe);
}

}  // namespace platform
