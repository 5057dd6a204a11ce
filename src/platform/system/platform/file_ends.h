#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The first and the last bytes of a file, and its length, as Folder::ReadEnds reads them.
struct FileEnds {
    std::int64_t length = 0;
    std::string head;  // from offset 0
    std::string tail;  // from tailOffset to the end; never overlaps the head
    std::int64_t tailOffset = 0;
};

}  // namespace platform
