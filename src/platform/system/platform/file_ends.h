#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The first and the last bytes of a file, and its length.
struct FileEnds {
    std::int64_t length = 0;
    std::string head;  // from offset 0
    std::string tail;  // from tailOffset to the end; never overlaps the head
    std::int64_t tailOffset = 0;
};

// Reads at most `each` bytes from the front of the regular file `path` and at most `each`
// from its end, to show them. Opened without waiting for a writer or a device (a FIFO or a
// device is refused with 75 "Path/File access error" before anything is read), never
// changing the file's time of last access where this user may keep it.
FileEnds ReadFileEnds(const std::string& path, std::size_t each);

}  // namespace platform
