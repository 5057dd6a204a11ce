#include "platform/application.h"

#include <QApplication>

namespace platform {

int RunApplication(int argc, char** argv, const std::function<void()>& startUp) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pelbo");
    // The program ends only through its shut-down, never because its last window was hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    startUp();
    return QApplication::exec();
}

}  // namespace platform
