#pragma once

#include <string>
#include <vector>

#include "catalogue.h"

namespace bench {

// The large-file jobs on the other file systems Linux users have: tmpfs, XFS without and
// with shared blocks, and btrfs, each mounted by the benchmark beside the other fixtures.
// Where this machine cannot make one, a job that only says why.
std::vector<JobMaker> FileSystemJobs(const std::string& parent, const Sizes& sizes);

// The bytes of a file that share their blocks with another file.
std::int64_t SharedBytes(const std::string& name);

}  // namespace bench
