#pragma once

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "support/errors.h"
#include "support/open_files.h"

namespace testing_support {

// Copies `count` bytes from `offset` in the file `source` into a new file `target`; the platform
// error number, or 0. A failed copy is discarded, as the trim discards it.
inline platform::ErrorNumber CopyToNewFile(const std::string& source, std::int64_t offset,
                                           std::int64_t count, const std::string& target,
                                           const platform::CopyProgress& progress = {}) {
    return ErrorOf([&] {
        auto reader = OpenToRead(source);
        auto writer = CreateToWrite(target);
        try {
            platform::CopyBytes(reader, offset, count, writer, progress);
        } catch (...) {
            writer.Discard();
            throw;
        }
        writer.Close();
    });
}

}  // namespace testing_support
