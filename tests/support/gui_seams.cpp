// The live seams of the progress window, linked into the test programs with windows and the
// benchmark in place of the program's answers (see platform/seams.h).

#include <optional>

#include "platform/progress.h"
#include "platform/seams.h"

namespace platform {

namespace {

std::optional<std::chrono::milliseconds>& ShowDelaySet() {
    static std::optional<std::chrono::milliseconds> delay;
    return delay;
}

std::optional<std::chrono::milliseconds>& RedrawIntervalSet() {
    static std::optional<std::chrono::milliseconds> interval;
    return interval;
}

}  // namespace

void ProgressWindow::SetShowDelay(std::chrono::milliseconds delay) {
    ShowDelaySet() = delay;
}

void ProgressWindow::SetRedrawInterval(std::chrono::milliseconds interval) {
    RedrawIntervalSet() = interval;
}

std::optional<std::chrono::milliseconds> seams::ProgressShowDelay() {
    return ShowDelaySet();
}

std::optional<std::chrono::milliseconds> seams::ProgressRedrawInterval() {
    return RedrawIntervalSet();
}

}  // namespace platform
