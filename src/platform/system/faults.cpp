#include "platform/faults.h"

#include "platform/errors.h"

namespace platform::faults {

// The program plans no failure: every step goes ahead. The test programs' live seam
// (tests/support/faults.cpp) replaces this weak definition with the plans (platform/seams.h).
[[gnu::weak]] int PlannedErrno(Step) {
    return 0;
}

void Check(Step step) {
    if (const int errnoValue = PlannedErrno(step); errnoValue != 0) {
        RaiseErrno(errnoValue);
    }
}

}  // namespace platform::faults
