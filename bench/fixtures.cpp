#include "fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace bench {

namespace {

class Descriptor {
public:
    Descriptor(const std::string& name, int flags) : fd_(::open(name.c_str(), flags, 0644)) {
        if (fd_ < 0) {
            throw std::runtime_error("cannot open " + name + ": " + std::strerror(errno));
        }
    }
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

void FillRandom(std::vector<std::uint64_t>& words, std::uint64_t& state) {
    for (auto& word : words) {
        // splitmix64: fast, and good enough that nothing in the copy can guess the bytes.
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        word = z ^ (z >> 31);
    }
}

void WriteRandomRange(int fd, std::int64_t offset, std::int64_t length, std::uint64_t& state) {
    std::vector<std::uint64_t> words(static_cast<std::size_t>(MiB / 8));
    while (length > 0) {
        FillRandom(words, state);
        const auto piece = static_cast<std::size_t>(std::min(length, MiB));
        if (::pwrite(fd, words.data(), piece, offset) != static_cast<ssize_t>(piece)) {
            throw std::runtime_error(std::string("cannot write a fixture: ") +
                                     std::strerror(errno));
        }
        offset += static_cast<std::int64_t>(piece);
        length -= static_cast<std::int64_t>(piece);
    }
}

std::size_t ReadFully(int fd, char* buffer, std::size_t count, std::int64_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd, buffer + done, count - done, offset + static_cast<off_t>(done));
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Whether [from, to) of the file holds no data at all.
bool IsHole(int fd, std::int64_t from, std::int64_t to) {
    const off_t data = ::lseek(fd, from, SEEK_DATA);
    return (data < 0 && errno == ENXIO) || data >= to;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::string& parent, const std::string& name)
    : path_(parent + "/" + name) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteRandomFile(const std::string& name, std::int64_t size, std::uint64_t seed) {
    Descriptor file(name, O_WRONLY | O_CREAT | O_TRUNC);
    WriteRandomRange(file.Get(), 0, size, seed);
}

void WriteSparseFile(const std::string& name, std::int64_t size,
                     const std::vector<std::pair<std::int64_t, std::int64_t>>& pieces) {
    Descriptor file(name, O_WRONLY | O_CREAT | O_TRUNC);
    if (::ftruncate(file.Get(), size) != 0) {
        throw std::runtime_error("cannot size " + name);
    }
    std::uint64_t state = 7;
    for (const auto& [offset, length] : pieces) {
        WriteRandomRange(file.Get(), offset, length, state);
    }
}

std::vector<std::string> WriteSmallFiles(const std::string& folder, int count, std::int64_t size) {
    std::vector<std::string> names;
    std::uint64_t state = 11;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.dat", i);
        names.emplace_back(name);
        Descriptor file(folder + "/" + name, O_WRONLY | O_CREAT | O_TRUNC);
        WriteRandomRange(file.Get(), 0, size, state);
    }
    return names;
}

void RestoreFromBackup(const std::string& name) {
    const std::string backup = name + ".bak";
    if (::access(backup.c_str(), F_OK) != 0) {
        return;
    }
    RemoveIfPresent(name);
    if (::rename(backup.c_str(), name.c_str()) != 0) {
        throw std::runtime_error("cannot restore " + name);
    }
}

void RemoveIfPresent(const std::string& name) {
    if (::unlink(name.c_str()) != 0 && errno != ENOENT) {
        throw std::runtime_error("cannot remove " + name);
    }
}

void CheckCopy(const std::string& source, std::int64_t offset, std::int64_t count,
               const std::string& copy) {
    Descriptor in(source, O_RDONLY);
    Descriptor out(copy, O_RDONLY);
    struct stat info {};
    ::fstat(out.Get(), &info);
    if (info.st_size != count) {
        throw std::runtime_error(copy + " holds " + std::to_string(info.st_size) +
                                 " bytes in place of " + std::to_string(count));
    }
    std::vector<char> expected(static_cast<std::size_t>(MiB));
    std::vector<char> actual(static_cast<std::size_t>(MiB));
    for (std::int64_t at = 0; at < count; at += MiB) {
        const std::int64_t piece = std::min(MiB, count - at);
        if (IsHole(in.Get(), offset + at, offset + at + piece) &&
            IsHole(out.Get(), at, at + piece)) {
            continue;
        }
        const auto size = static_cast<std::size_t>(piece);
        if (ReadFully(in.Get(), expected.data(), size, offset + at) != size ||
            ReadFully(out.Get(), actual.data(), size, at) != size ||
            std::memcmp(expected.data(), actual.data(), size) != 0) {
            throw std::runtime_error(copy + " differs from " + source + " near byte " +
                                     std::to_string(at));
        }
    }
}

std::int64_t DiskBytes(const std::string& name) {
    struct stat info {};
    if (::stat(name.c_str(), &info) != 0) {
        throw std::runtime_error("cannot stat " + name);
    }
    return static_cast<std::int64_t>(info.st_blocks) * 512;
}

}  // namespace bench
