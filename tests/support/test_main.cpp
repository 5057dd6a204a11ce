#include <gtest/gtest.h>

#include <QApplication>

// Every test program has a QApplication, so window tests and dialog code find one; tests run
// with QT_QPA_PLATFORM=offscreen and need no display.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
