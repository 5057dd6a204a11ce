#include "platform/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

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

// Asked before Qt's own descriptions; nothing for what it leaves to them.
QAccessibleInterface* Describe(const QString& className, QObject* object) {
    // A description is made once, often before the control is named.
    if (className == QLatin1String("QComboBox")) {
        return new NamedDropDown(static_cast<QComboBox*>(object));
    }
    return nullptr;
}

}  // namespace

void DescribeControlsByName() {
    QAccessible::installFactory(Describe);
}

}  // namespace platform
