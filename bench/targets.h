#pragma once

#include <vector>

#include "catalogue.h"
#include "jobs.h"

namespace bench {

// Prints each target with the measured figure and whether this run met it.
void PrintTargets(const std::vector<Result>& results, const Sizes& sizes);

}  // namespace bench
