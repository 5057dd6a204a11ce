#pragma once

#include <string>

namespace platform {

// How a folder that cannot be opened by its path fails: one that is not there is a path not
// found, as for any folder the program enters.
[[noreturn]] void RaiseFolderErrno(int error, const std::string& path);

// The descriptor of a folder opened by its path. The system takes paths of at most 4095
// bytes in one call; a longer one is opened one folder at a time, each relative to the last,
// so a folder is reached however deep it lies. Fails like opening the path in one call would.
class PathDescriptor {
public:
    // `forReading` opens it for listing its entries; otherwise only to enter or inspect it,
    // which needs no right to read it.
    static PathDescriptor Open(const std::string& path, bool forReading);
    PathDescriptor(PathDescriptor&& other) noexcept;
    PathDescriptor& operator=(PathDescriptor&& other) noexcept;
    PathDescriptor(const PathDescriptor&) = delete;
    PathDescriptor& operator=(const PathDescriptor&) = delete;
    ~PathDescriptor();

    int Descriptor() const { return fd_; }
    // Hands the descriptor over; it is no longer closed here.
    int Release();

private:
    explicit PathDescriptor(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace platform
