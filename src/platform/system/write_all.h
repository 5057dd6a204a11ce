#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Writes all `count` bytes, at the file's end when `append`, else at `offset`; a write cut
// short or interrupted goes on where it stopped. Fails with the write's numbered error.
void WriteAll(int fd, const char* data, std::size_t count, std::int64_t offset, bool append);

}  // namespace platform
