#pragma once

#include <string>
#include <vector>

#include "catalogue.h"

namespace bench {

// Jobs on an XFS file system with shared blocks (reflink), loop-mounted from an image beside
// the other fixtures. Where this machine cannot make one (not root, no mkfs.xfs, no loop
// device), a single job that only says why.
std::vector<JobMaker> ReflinkJobs(const std::string& parent, const Sizes& sizes, int runs);

// The bytes of a file that share their blocks with another file.
std::int64_t SharedBytes(const std::string& name);

}  // namespace bench
