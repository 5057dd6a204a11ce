#pragma once

#include <string>

namespace bench {

// One line about the machine: processor, cores, memory, kernel and the file system of `folder`.
std::string DescribeMachine(const std::string& folder);

}  // namespace bench
