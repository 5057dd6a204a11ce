#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// A fresh folder that is the current folder for the test's lifetime; removed afterwards.
class TempFolder {
public:
    // InMemory is for a test of many files on no disk in particular: /dev/shm where the
    // machine has it, so that their bookkeeping is not written to a disk.
    enum class Place { TemporaryFolder, InMemory };

    explicit TempFolder(Place place = Place::TemporaryFolder);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

void WriteBytes(const std::string& name, const std::string& bytes);
std::string ReadBytes(const std::string& name);
bool Exists(const std::string& name);
// Gives the file `name` the mark of the program's hidden files, as a killed trim leaves it: a
// time of last access no use gives.
void MarkAsHidden(const std::string& name);

// Every name in `folder`, dot files included.
std::set<std::string> FolderEntries(const std::string& folder);

// Files "f00000", "f00001", ... in the current folder, each holding `bytes`.
void MakeNumberedFiles(int count, const std::string& bytes);

// A chain of folders below the current folder whose full path is longer than `minimum` bytes,
// more than the system takes in one call; returns that path. The current folder stays.
std::string MakeDeepFolder(std::size_t minimum);

// `count` bytes that differ from one offset to the next, so a shifted copy shows.
std::string PatternBytes(std::size_t count, unsigned seed = 0);

// Pieces of data at their offsets in a file; the rest of it is holes.
using SparsePieces = std::vector<std::pair<std::int64_t, std::string>>;

// Writes `name` as a file of `size` bytes holding `pieces`, with holes between them.
void WriteSparseFile(const std::string& name, std::int64_t size, const SparsePieces& pieces);

// The bytes such a file reads as: the pieces, and zeros for the holes.
std::string SparseBytes(std::int64_t size, const SparsePieces& pieces);

}  // namespace testing_support
