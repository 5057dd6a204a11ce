#pragma once

#include <functional>

#include "platform/faults.h"

namespace testing_support {

// How a child process that was to be killed at a planned step ended.
enum class ChildEnding { Killed, Finished, Failed };

// Runs `work` in a child process that is killed (SIGKILL) at the call of `step` after
// `callsToPass` others, as a logout or a kill from outside would end it; as the user nobody
// when `asNobody`. An exception out of `work` ends the child as Failed.
ChildEnding RunKilledAt(platform::faults::Step step, int callsToPass,
                        const std::function<void()>& work, bool asNobody = false);

}  // namespace testing_support
