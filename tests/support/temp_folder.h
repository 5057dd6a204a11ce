#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace testing_support {

// A fresh folder that is the current folder for the test's lifetime; removed afterwards.
class TempFolder {
public:
    TempFolder();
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

// Every name in `folder`, dot files included.
std::set<std::string> FolderEntries(const std::string& folder);

// Files "f00000", "f00001", ... in the current folder, each holding `bytes`.
void MakeNumberedFiles(int count, const std::string& bytes);

// A chain of folders below the current folder whose full path is longer than `minimum` bytes,
// more than the system takes in one call; returns that path. The current folder stays.
std::string MakeDeepFolder(std::size_t minimum);

// `count` bytes that differ from one offset to the next, so a shifted copy shows.
std::string PatternBytes(std::size_t count, unsigned seed = 0);

}  // namespace testing_support
