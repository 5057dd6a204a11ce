#include "platform/application.h"

#include <QApplication>
#include <algorithm>
#include <csignal>
#include <cstring>

#include "platform/accessibility.h"
#include "platform/command_line.h"
#include "platform/end_requests.h"
#include "platform/identity.h"
#include "platform/message_boxes.h"
#include "platform/modal_windows.h"

namespace platform {

int RunApplication(int argc, char** argv, const std::function<void()>& startUp,
                   const std::function<void()>& tearDown) {
    KeepStartArguments(argc, argv);
    // What follows "--" is names, not options: Qt, which knows no "--", does not see them.
    int platformArgc = static_cast<int>(
        std::find_if(argv, argv + argc, [](const char* a) { return std::strcmp(a, "--") == 0; }) -
        argv);
    // A display that goes away ends the program through Qt's report of the broken connection;
    // without this, the next request written to its closed socket would kill the program first
    // (SIGPIPE), in the middle of a trim. The window starts no other program that could
    // inherit it.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication application(platformArgc, argv);
    QApplication::setApplicationName("Pelbo");
    QApplication::setApplicationVersion(ProgramVersion);
    // Docks and task bars match the window to the installed desktop entry by this name.
    QApplication::setDesktopFileName(DesktopId);
    // The program ends only through its shut-down, never because its last window was hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    UseMessageBoxes();
    KeepModalWindowsShown();
    DescribeControlsByName();
    WatchEndRequests();
    startUp();
    const int status = QApplication::exec();
    // Windows go while the application object and its connection to the display still exist.
    if (tearDown) {
        tearDown();
    }
    return status;
}

}  // namespace platform
