#include <gtest/gtest.h>

#include <QApplication>

#include "platform/accessibility.h"
#include "platform/message_boxes.h"
#include "platform/modal_windows.h"
#include "support/dialogs.h"

// The test programs with windows have a QApplication, so window tests and dialog code find
// one, and show the real message boxes where no responder answers; tests run with
// QT_QPA_PLATFORM=offscreen and need no display.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    platform::UseMessageBoxes();
    platform::KeepModalWindowsShown();
    platform::DescribeControlsByName();
    testing_support::FailOnProgramEnd();
    return RUN_ALL_TESTS();
}
