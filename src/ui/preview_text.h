#pragma once

#include <cstddef>
#include <string>

#include "platform/file_ends.h"

namespace Code {

// How many bytes of each end of a file the preview shows.
inline constexpr std::size_t PreviewBytes = 256;

// What the preview says of the file `fileName`, whose ends are `ends`, trimmed with the texts
// of the two option fields as they stand: its length, what the trim would make of it (the
// length after it, or the outcome the log would give), and its first and last bytes in hex and
// as text, the bytes the trim would drop between [ and ].
std::string PreviewText(const std::string& fileName, const platform::FileEnds& ends,
                        const std::string& skipText, const std::string& cropText);

// The same for the file `fileName` in the folder `folder`, read afresh (at most PreviewBytes
// of each end, changing nothing); a file that cannot be read, or is no plain file, is said to
// be so.
std::string PreviewOfFile(const std::string& folder, const std::string& fileName,
                          const std::string& skipText, const std::string& cropText);

}  // namespace Code
