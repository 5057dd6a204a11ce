#pragma once

#include <cstdint>
#include <functional>
#include <string>

// How the file list writes an entry beside its name.

namespace platform {

// A length for the eye: "0 B" to "1023 B", then KiB, MiB, GiB, TiB, PiB or EiB, with one
// decimal below 10 ("4.0 KiB", "12 MiB").
std::string ShortSize(std::int64_t bytes);

// The exact length: "1 byte", "12,345 bytes".
std::string ExactSize(std::int64_t bytes);

// `text` as it fits into `room` by `widthOf`: whole when it fits, otherwise with its middle
// left out for an ellipsis, keeping more of its end than of its start, and at least its last
// eight characters while it keeps any, so "NAME" and "NAME.bak" still differ where it is
// shortened.
std::u32string ShortenInMiddle(const std::u32string& text, int room,
                               const std::function<int(const std::u32string&)>& widthOf);

}  // namespace platform
