#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace bench {

inline constexpr std::int64_t KiB = 1024;
inline constexpr std::int64_t MiB = 1024 * KiB;
inline constexpr std::int64_t GiB = 1024 * MiB;

// A new folder below `parent`, removed with everything in it when the object goes.
class ScratchFolder {
public:
    ScratchFolder(const std::string& parent, const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// `size` bytes that do not compress and do not repeat; `seed` makes different files.
void WriteRandomFile(const std::string& name, std::int64_t size, std::uint64_t seed);

// A file of `size` bytes that holds data only in the given (offset, length) pieces.
void WriteSparseFile(const std::string& name, std::int64_t size,
                     const std::vector<std::pair<std::int64_t, std::int64_t>>& pieces);

// Names of `count` files of `size` random bytes made in `folder`, in list order.
std::vector<std::string> WriteSmallFiles(const std::string& folder, int count, std::int64_t size);

// Puts `name` back as it was before a trim left its old content under `name`.bak.
void RestoreFromBackup(const std::string& name);

void RemoveIfPresent(const std::string& name);

// Throws unless `copy` holds exactly the `count` bytes of `source` from `offset` on.
// Ranges that are holes in both files are not read, so sparse files check fast.
void CheckCopy(const std::string& source, std::int64_t offset, std::int64_t count,
               const std::string& copy);

// The disk space a file takes, in bytes.
std::int64_t DiskBytes(const std::string& name);

}  // namespace bench
