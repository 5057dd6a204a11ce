#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The operating system's file services. Every failure throws platform::Error.
// Names are UTF-8 and relative names resolve against the current folder.

namespace platform {

std::string CurrentFolder();
void ChangeFolder(const std::string& path);

std::int64_t FileLength(const std::string& name);
void DeleteFile(const std::string& name);

// Renames `from` to `to`; an existing `to` is never replaced (58 "File already exists").
void RenameFile(const std::string& from, const std::string& to);

// Fails with 53 when `name` is missing and 75 when it is not a regular file (a folder, a
// FIFO, a device); a symbolic link counts as what it points to.
void RequireRegularFile(const std::string& name);

// Whether both names lead to the same file; false when either is missing.
bool IsSameFile(const std::string& first, const std::string& second);

// An open file descriptor; closing it is part of the work, so Close() reports a failure,
// while the destructor of a handle still open closes it quietly.
class FileHandle {
public:
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Name() const { return name_; }
    int Descriptor() const { return fd_; }

protected:
    FileHandle(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

private:
    int fd_;
    std::string name_;
};

// Reads bytes at offsets of an existing regular file.
class ByteReader : public FileHandle {
public:
    static ByteReader Open(const std::string& name);

    std::int64_t Length() const;
    unsigned PermissionBits() const { return permissionBits_; }

    // Reads up to `count` bytes at `offset`; returns 0 at the end of the file.
    std::size_t ReadAt(void* buffer, std::size_t count, std::int64_t offset);

private:
    ByteReader(int fd, std::string name, unsigned permissionBits)
        : FileHandle(fd, std::move(name)), permissionBits_(permissionBits) {}
    unsigned permissionBits_;
};

// Writes bytes at offsets of a file it has just created.
class ByteWriter : public FileHandle {
public:
    // Creates `name` exclusively: it never follows or replaces anything already there.
    static ByteWriter CreateNew(const std::string& name, unsigned permissionBits);

    void WriteAt(const void* buffer, std::size_t count, std::int64_t offset);
    void SetLength(std::int64_t length);

    // Closes the file and deletes it: what was half written is not left behind.
    void Discard() noexcept;

private:
    using FileHandle::FileHandle;
};

// Called now and then during a long copy with the number of bytes copied so far.
using CopyProgress = std::function<void(std::int64_t bytesDone)>;

// Copies `count` bytes from `offset` in `source` to the start of `target`. Holes of a sparse
// source stay holes in the target, and memory use does not grow with `count`.
// A source shorter than `offset + count` fails with 62 "Input past end of file".
void CopyBytes(ByteReader& source, std::int64_t offset, std::int64_t count, ByteWriter& target,
               const CopyProgress& progress = {});

// A text file of UTF-8 lines, each ended by CR LF.
class TextWriter : public FileHandle {
public:
    // Opens `name` for appending, creating it when missing.
    static TextWriter Append(const std::string& name);
    // Creates `name` for writing, replacing an older file.
    static TextWriter Create(const std::string& name);

    void WriteLine(const std::string& line);

private:
    using FileHandle::FileHandle;
};

class TextReader : public FileHandle {
public:
    static TextReader Open(const std::string& name);

    // The next line without its CR LF (or lone LF); fails with 62 at the end of the file.
    std::string ReadLine();

private:
    using FileHandle::FileHandle;
    std::string pending_;
    bool atEnd_ = false;
};

}  // namespace platform
