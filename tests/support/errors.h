#pragma once

#include <functional>

#include "platform/errors.h"

namespace testing_support {

// The number of the platform error `action` fails with; 0 when it does not fail.
inline platform::ErrorNumber ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const platform::Error& error) {
        return error.Number();
    }
    return 0;
}

}  // namespace testing_support
