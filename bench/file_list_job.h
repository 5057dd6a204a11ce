#pragma once

#include <string>

#include "jobs.h"

namespace bench {

// A folder of `count` files shown in the program's file list and painted once, each file's
// size beside its name, against the same list painting names alone, as it did before it
// showed sizes; each a process of its own.
Job FileListJob(const std::string& parent, int count);

}  // namespace bench
