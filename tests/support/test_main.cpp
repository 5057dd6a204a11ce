#include <gtest/gtest.h>

#include <QApplication>

#include "support/dialogs.h"

// Every test program has a QApplication, so window tests and dialog code find one; tests run
// with QT_QPA_PLATFORM=offscreen and need no display.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    testing_support::FailOnProgramEnd();
    return RUN_ALL_TESTS();
}
