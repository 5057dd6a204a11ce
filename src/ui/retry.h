#pragma once

#include <functional>

namespace Code {

// Runs one step of a procedure whose failures go to ErrorPrompt: Retry runs the step again,
// any other answer gives it up. Returns whether the step was done.
bool RetryStep(const std::function<void()>& step);

}  // namespace Code
