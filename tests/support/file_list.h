#pragma once

#include <string>
#include <vector>

#include "platform/views.h"

namespace testing_support {

// The entries of a file list, in its order.
inline std::vector<std::string> Entries(const platform::FileList& list) {
    std::vector<std::string> names;
    for (std::int32_t i = 0; i < list.ListCount(); ++i) {
        names.push_back(list.List(i));
    }
    return names;
}

}  // namespace testing_support
