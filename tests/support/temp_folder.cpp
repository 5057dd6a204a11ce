/*
 * Gives tests a scratch folder as the current folder, and helpers that make and read files. The
 * constructor remembers the current folder before moving into the new one, and the destructor
 * moves back before it removes the tree. The current folder belongs to the whole process, so
 * TempFolder objects must end in the reverse order of their making, and relative names given to
 * the helpers resolve against the folder of the moment.
 */
#include "support/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testing_support {

namespace {

// Removes `name` in the folder `at` and, for a folder, everything in it, going down by
// descriptors so that no path grows long.
void RemoveTree(int at, const std::string& name) {
    // A symbolic link fails to open here because of O_NOFOLLOW, as a plain file does for
    // O_DIRECTORY, so the link itself is unlinked and its target stays.
    const int fd = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        ::unlinkat(at, name.c_str(), 0);
        return;
    }
    ::fchmod(fd, 0700);
    // closedir closes the descriptor its stream was given, so the stream gets a duplicate and `fd`
    // stays open for the recursion. The names are gathered first, so no entry is removed while the
    // folder is being read.
    if (DIR* dir = ::fdopendir(::dup(fd))) {
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..") {
                names.push_back(entryName);
            }
        }
        ::closedir(dir);
        for (const auto& entryName : names) {
            RemoveTree(fd, entryName);
        }
    }
    ::close(fd);
    ::unlinkat(at, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

TempFolder::TempFolder(Place place) : previous_(std::filesystem::current_path().string()) {
    const bool inMemory = place == Place::InMemory && ::access("/dev/shm", W_OK | X_OK) == 0;
    const std::filesystem::path parent =
        inMemory ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    std::string pattern = (parent / "pelbo-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    path_ = pattern;
    std::filesystem::current_path(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    // Tests take write rights away from folders; give them back so everything goes.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // The iterator enters a folder only at the next increment, so the rights are back by then.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            ::chmod(it->path().c_str(), 0700);
        }
    }
    std::filesystem::remove_all(path_, ignored);
    if (Exists(path_)) {
        RemoveTree(AT_FDCWD, path_);  // too deep for whole paths
    }
}

void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + name);
    }
}

void MarkAsHidden(const std::string& name) {
    // Only the access time is set; UTIME_OMIT leaves the modification time as it was.
    const timespec mark[2] = {{1, 314159265}, {0, UTIME_OMIT}};
    if (::utimensat(AT_FDCWD, name.c_str(), mark, 0) != 0) {
        throw std::runtime_error("cannot mark " + name);
    }
}

std::string ReadBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + name);
    }
    // Whole buffers at a time: a byte at a time is slow in the sanitizer build for large files.
    std::ostringstream bytes;
    // An empty file sets failbit on `bytes`, as nothing was inserted; str() still gives an empty
    // string.
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

bool Exists(const std::string& name) {
    struct stat info {};
    // lstat looks at a link itself, so a dangling one counts as existing.
    return ::lstat(name.c_str(), &info) == 0;
}

std::set<std::string> FolderEntries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

void MakeNumberedFiles(int count, const std::string& bytes) {
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", i);
        WriteBytes(name, bytes);
    }
}

void WriteSparseFile(const std::string& name, std::int64_t size, const SparsePieces& pieces) {
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    bool written = fd >= 0;
    for (const auto& [offset, bytes] : pieces) {
        written = written && ::pwrite(fd, bytes.data(), bytes.size(), offset) ==
                                 static_cast<ssize_t>(bytes.size());
    }
    // Setting the size last makes the hole after the final piece, and cuts off whatever a piece
    // wrote past `size`.
    written = written && ::ftruncate(fd, size) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        throw std::runtime_error("cannot write the sparse file " + name);
    }
}

std::string SparseBytes(std::int64_t size, const SparsePieces& pieces) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (const auto& [offset, piece] : pieces) {
        bytes.replace(static_cast<std::size_t>(offset), piece.size(), piece);
    }
    return bytes;
}

std::string MakeDeepFolder(std::size_t minimum) {
    const std::string start = std::filesystem::current_path().string();
    const std::string name(200, 'd');
    std::string path = start;
    // Each level adds 201 bytes: from a start of 20 and a minimum of 4096, 21 levels give 4241.
    // mkdir and chdir take the short name alone, so the length of the whole path does not stop
    // them.
    while (path.size() <= minimum) {
        if (::mkdir(name.c_str(), 0755) != 0 || ::chdir(name.c_str()) != 0) {
            throw std::runtime_error("cannot make a deep folder");
        }
        path += "/" + name;
    }
    if (::chdir(start.c_str()) != 0) {
        throw std::runtime_error("cannot go back from a deep folder");
    }
    return path;
}

std::string PatternBytes(std::size_t count, unsigned seed) {
    std::string bytes(count, '\0');
    // A xorshift generator: a state of 0 would stay 0, hence the nonzero start. The same seed
    // gives the same bytes, and a longer run begins with the shorter one.
    std::uint32_t state = 2463534242u + seed;
    for (auto& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

}  // namespace testing_support
