#include <gtest/gtest.h>

#include "support/dialogs.h"

// The main of the test programs without windows: no Qt at all.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    testing_support::FailOnProgramEnd();
    return RUN_ALL_TESTS();
}
