#pragma once

#include <functional>

namespace platform {

// Sets up the windowing platform, runs `startUp`, then the event loop until the program ends.
int RunApplication(int argc, char** argv, const std::function<void()>& startUp);

}  // namespace platform
