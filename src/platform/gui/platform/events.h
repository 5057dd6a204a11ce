#pragma once

#include <exception>
#include <functional>

namespace platform {

// Runs a handler of a user-interface event. What the handler throws must not pass through the
// windowing platform's own code, so it ends here: it goes to the failure handler when one is
// set, and is otherwise kept for TakeHandlerFailure (tests), as is the unwinding of a program
// that ended (see ProgramEnding).
void RunHandler(const std::function<void()>& handler);

// What happens to a failure that escaped an event handler. It may rethrow what it does not
// handle; that is then kept as if no handler were set.
using HandlerFailureHandler = std::function<void(std::exception_ptr failure)>;
void SetHandlerFailureHandler(HandlerFailureHandler handler);

// The failure kept from the last event handler that failed, if any, and forgets it.
std::exception_ptr TakeHandlerFailure();

}  // namespace platform
