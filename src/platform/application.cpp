#include "platform/application.h"

#include <QApplication>

namespace platform {

int RunApplication(int argc, char** argv, const std::function<void()>& startUp) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Pelbo");
    startUp();
    return QApplication::exec();
}

}  // namespace platform
