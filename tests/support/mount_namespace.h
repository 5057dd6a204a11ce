#pragma once

#include <functional>

namespace testing_support {

// Runs `body` in a child process with a private mount namespace, so it can mount a small
// tmpfs or a loop image without touching the host. Returns the body's result (0 = passed),
// -1 when the machine refuses a private namespace, 99 when the child died.
int InPrivateMountNamespace(const std::function<int()>& body);

}  // namespace testing_support
