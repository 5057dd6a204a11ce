#pragma once

#include <string>

#include "catalogue.h"

namespace bench {

// How the cost grows: Pelbo and dd on files of 64 MiB to 2 GiB (skip 1000, no crop), and
// Pelbo on 100 to 20,000 small files. Writes growth-size.dat and growth-count.dat into
// `output` for the plots, and prints them.
void RunGrowth(const std::string& parent, const Sizes& sizes, int runs, const std::string& output);

}  // namespace bench
