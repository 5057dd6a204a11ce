#pragma once

#include <functional>

namespace platform {

// Sets up the windowing platform, runs `startUp`, then the event loop until the program ends;
// should the loop ever stop, `tearDown` runs before the windowing platform goes.
int RunApplication(int argc, char** argv, const std::function<void()>& startUp,
                   const std::function<void()>& tearDown = {});

}  // namespace platform
