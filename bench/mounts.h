#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace bench {

// A file system the benchmark can make for its jobs.
struct FileSystemKind {
    std::string label;  // as the table names it: "tmpfs", "XFS", "XFS reflink", "btrfs"
    std::string type;   // for mount -t
    std::string mkfs;   // the command that formats an image, without the image; empty for tmpfs
    bool sharesBlocks = false;
};

// A name for keys, files and folders: "XFS reflink" -> "xfs-reflink".
std::string Slug(const std::string& label);

FileSystemKind Tmpfs();
FileSystemKind Xfs(bool reflink);
FileSystemKind Btrfs();

// Why this machine cannot make `kind` (not root, no mkfs, no loop devices, no kernel
// support); empty when it can.
std::string WhyNotPossible(const FileSystemKind& kind);

// A file system of `kind` and `size` bytes mounted on a new folder below `parent` for as
// long as the object lives: a tmpfs, or an image in `parent` on a loop device.
class ScratchMount {
public:
    ScratchMount(const std::string& parent, const FileSystemKind& kind, std::int64_t size);
    ~ScratchMount();
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    const std::string& Point() const { return point_; }

private:
    std::string image_;
    std::string point_;
};

}  // namespace bench
