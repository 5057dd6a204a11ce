/*
 * Brings a modal window back when it is minimized, since it would go on blocking input to other
 * windows while out of sight. One event filter on the application object sees the widgets' state
 * changes, so the application must exist before KeepModalWindowsShown is called.
 */
#include "platform/modal_windows.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace platform {

namespace {

class ModalWindowKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange && object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            if (widget->isWindow() && widget->isModal() && widget->isMinimized()) {
                // Once the window system has finished minimizing it.
                QTimer::singleShot(0, widget, [window = QPointer<QWidget>(widget)] {
                    // Checked again, as the window may have closed or been restored before the
                    // timer fires.
                    if (window != nullptr && window->isModal() && window->isMinimized()) {
                        // Clears just the minimized bit, so a maximized window comes back
                        // maximized.
                        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                        window->show();
                        window->raise();
                        window->activateWindow();
                    }
                });
            }
        }
        return false;
    }
};

}  // namespace

void KeepModalWindowsShown() {
    qApp->installEventFilter(new ModalWindowKeeper(qApp));
}

}  // namespace platform
