#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

// What a folder holds, in the order of the names' bytes (the views sort them as they show
// them); names starting with a dot are left out. Names are the entries' bytes, whatever they
// are. A folder that cannot be read fails with its error number.

// Regular files, and symbolic links that lead to one.
std::vector<std::string> ListFiles(const std::string& folder);

// Folders, and symbolic links that lead to one.
std::vector<std::string> ListSubfolders(const std::string& folder);

// `folder` and `name` joined by one slash.
std::string JoinPath(const std::string& folder, const std::string& name);

// Whether `path` leads to a folder.
bool IsFolder(const std::string& path);

// The length of the file `name` as a listing sees it, 0 when it cannot be read; for showing
// progress, not for the work itself, which meets any failure on its own.
std::int64_t ListedLength(const std::string& name);

// The state of each of `names` in `folder` as it is now, through symbolic links; nothing for a
// name that cannot be looked at. What a listing showed, to tell later whether it still holds.
std::vector<std::optional<FileState>> ListedStates(const std::string& folder,
                                                   const std::vector<std::string>& names);

// A folder opened by its path. The system takes paths of at most 4095 bytes in one call;
// a longer one is opened one folder at a time, each relative to the last, so a folder is
// reached however deep it lies. Fails like opening the path in one call would.
class FolderHandle {
public:
    // `forReading` opens it for listing its entries; otherwise only to enter or inspect it,
    // which needs no right to read it.
    static FolderHandle Open(const std::string& path, bool forReading);
    FolderHandle(FolderHandle&& other) noexcept;
    FolderHandle& operator=(FolderHandle&& other) noexcept;
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;
    ~FolderHandle();

    int Descriptor() const { return fd_; }
    // Hands the descriptor over; the handle no longer closes it.
    int Release();

private:
    explicit FolderHandle(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace platform
