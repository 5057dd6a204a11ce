#pragma once

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/qt_peer.h"
#include "platform/window.h"

namespace testing_support {

// For a test that drives a window as a person does: the Qt widget (or action) named `name`
// on `window`, found behind the platform layer; fails the test when there is none.
template <class T = QWidget>
T* Find(platform::Window& window, const char* name) {
    QWidget* top = platform::WindowAccess::Top(window);
    T* found = top->objectName() == QLatin1String(name) ? qobject_cast<T*>(top)
                                                        : top->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no " << name << " on " << window.Name();
    return found;
}

}  // namespace testing_support
