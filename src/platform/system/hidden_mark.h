#pragma once

#include <sys/stat.h>

namespace platform {

// The mark of a hidden file the program made, a trim's new content or a settings file not yet
// in place: a time of last access that no file gets by use, set before the file has any
// content. Writing the file leaves it, and the file keeps it until it is read or given another
// time; only the mark, with the name, tells a leftover of the program's from someone's file.
inline constexpr timespec kHiddenMark{1, 314159265};

inline bool Marked(const struct stat& info) {
    return info.st_atim.tv_sec == kHiddenMark.tv_sec && info.st_atim.tv_nsec == kHiddenMark.tv_nsec;
}

// Marks the open file; false where the file system keeps no such times.
inline bool Mark(int fd) {
    const timespec times[2] = {kHiddenMark, {0, UTIME_OMIT}};
    return ::futimens(fd, times) == 0;
}

}  // namespace platform
