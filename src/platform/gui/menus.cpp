/*
 * Builds menus from a QAction per item, plus a QMenu for an item that holds others. An item made
 * on a window gets its menu at once; one made under another item gets it when its first child asks
 * through Submenu. Clicks on these nested items reach OnClick through RunHandler, which keeps
 * exceptions out of Qt.
 */
#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include "platform/controls.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/qt_peer.h"

namespace platform {

struct MenuItem::Impl {
    QPointer<QAction> action;
    QPointer<QMenu> menu;  // set when the item is a menu of its own

    // Qt parents may delete these objects first, and deleting a bar menu takes its action with it;
    // the QPointers are then null and the deletes do nothing.
    ~Impl() {
        delete menu.data();
        delete action.data();
    }

    QMenu* Submenu() {
        if (menu.isNull()) {
            menu = new QMenu(qobject_cast<QWidget*>(action->parent()));
            action->setMenu(menu);
        }
        return menu.data();
    }
};

MenuItem::MenuItem(Window& window, std::string name)
    : impl_(std::make_unique<Impl>()), name_(std::move(name)) {
    auto* bar = static_cast<QMainWindow*>(WindowAccess::Top(window))->menuBar();
    impl_->menu = new QMenu(bar);
    impl_->menu->setObjectName(ToQt(name_));
    impl_->action = bar->addMenu(impl_->menu);
    impl_->action->setObjectName(ToQt(name_));
}

MenuItem::MenuItem(MenuItem& parent, std::string name)
    : impl_(std::make_unique<Impl>()), name_(std::move(name)) {
    QMenu* menu = parent.impl_->Submenu();
    impl_->action = menu->addAction(QString());
    impl_->action->setObjectName(ToQt(name_));
    // Capturing this works because destroying the item deletes the action. OnClick is read at the
    // click, so it may be set later.
    QObject::connect(impl_->action, &QAction::triggered, [this] { RunHandler(OnClick); });
}

MenuItem::~MenuItem() = default;

std::string MenuItem::Caption() const {
    return FromQt(impl_->action->text());
}

void MenuItem::SetCaption(const std::string& caption) {
    impl_->action->setText(ToQt(caption));
    if (!impl_->menu.isNull()) {
        impl_->menu->setTitle(ToQt(caption));
    }
}

bool MenuItem::Enabled() const {
    return impl_->action->isEnabled();
}

void MenuItem::SetEnabled(bool enabled) {
    impl_->action->setEnabled(enabled);
}

void MenuItem::SetShortcut(const std::string& key) {
    const QKeySequence sequence(ToQt(key));
    // Refused before the action is touched, so the former shortcut stays.
    if (sequence.isEmpty()) {
        Raise(err::InvalidPropertyValue);
    }
    impl_->action->setShortcut(sequence);
    impl_->action->setShortcutContext(Qt::WindowShortcut);
}

}  // namespace platform
