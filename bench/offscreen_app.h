#pragma once

#include <functional>

// Runs `run` in a Qt application on the offscreen platform (unless the environment asks for
// another), without the offscreen platform's warnings about windows it cannot size as asked.
// Returns 0 when `run` returned, 1 when it threw, after saying why on standard error.
int RunOffscreen(const char* name, char** argv, const std::function<void()>& run);
