/*
 * Runs event handlers so that their exceptions do not escape into the event loop. A failure goes
 * to the installed failure handler, or is kept in a single slot until TakeHandlerFailure fetches
 * it.
 */
#include "platform/events.h"

#include <utility>

#include "platform/program.h"

namespace platform {

namespace {

HandlerFailureHandler& FailureHandler() {
    static HandlerFailureHandler handler;
    return handler;
}

std::exception_ptr& KeptFailure() {
    static std::exception_ptr failure;
    return failure;
}

}  // namespace

void RunHandler(const std::function<void()>& handler) {
    if (!handler) {
        return;
    }
    try {
        handler();
    } catch (...) {
        const auto failure = std::current_exception();
        try {
            if (!FailureHandler() || ProgramEnding()) {
                // Rethrown into the catch below, which keeps it; a throw from the failure handler
                // lands there too and replaces what was kept.
                throw;
            }
            FailureHandler()(failure);
        } catch (...) {
            KeptFailure() = std::current_exception();
        }
    }
}

void SetHandlerFailureHandler(HandlerFailureHandler handler) {
    FailureHandler() = std::move(handler);
}

std::exception_ptr TakeHandlerFailure() {
    return std::exchange(KeptFailure(), nullptr);
}

}  // namespace platform
