#include "platform/application.h"

#include <QApplication>

#include "platform/identity.h"

namespace platform {

int RunApplication(int argc, char** argv, const std::function<void()>& startUp) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pelbo");
    QApplication::setApplicationVersion(ProgramVersion);
    // Docks and task bars match the window to the installed desktop entry by this name.
    QApplication::setDesktopFileName(DesktopId);
    // The program ends only through its shut-down, never because its last window was hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    startUp();
    return QApplication::exec();
}

}  // namespace platform
