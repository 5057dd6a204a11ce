#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct stat;

// Open files and what is done with them. Every failure throws platform::Error. Files are
// opened and created only through the folder they lie in (platform/folder.h), which also
// names, renames and deletes them.

namespace platform {

// Which file a handle holds: the same device and inode are the same file, whatever its names.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

// What tells one state of a file from another: which file it is, its length and the time of
// its last change, in nanoseconds. A file trimmed or written since has another.
struct FileState {
    FileId id;
    std::int64_t length = 0;
    std::int64_t modified = 0;
    bool operator==(const FileState&) const = default;
};
FileState StateOf(const struct stat& info);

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
    // The file opened; all zero where the opening did not look.
    const FileId& Id() const { return id_; }
    // Takes the exclusive lock of the open file without waiting: false where the file system
    // refuses locks (then nobody holds one), 55 "File already open" while another holds it.
    bool Lock() const;

protected:
    FileHandle(int fd, std::string name, FileId id = {})
        : fd_(fd), name_(std::move(name)), id_(id) {}

private:
    int fd_;
    std::string name_;
    FileId id_;
};

class Folder;

// Reads bytes at offsets of an existing regular file.
class ByteReader : public FileHandle {
public:
    std::int64_t Length() const;
    unsigned PermissionBits() const { return permissionBits_; }
    // The length, owner and group as they were when the file was opened.
    std::int64_t LengthAtOpen() const { return lengthAtOpen_; }
    unsigned Owner() const { return owner_; }
    unsigned Group() const { return group_; }
    FileState StateAtOpen() const { return {Id(), lengthAtOpen_, modifiedAtOpen_}; }
    // The file's state as it is now.
    FileState StateNow() const;
    // Whether the file had a block on disk for each of its bytes when it was opened: then it
    // had no holes. And the file system's block size for it.
    bool WholeAtOpen() const { return wholeAtOpen_; }
    std::int64_t BlockSize() const { return blockSize_; }
    // Whether this handle holds the lock that keeps other runs of the program off the file.
    bool Locked() const { return locked_; }

    // Reads up to `count` bytes at `offset`; returns 0 at the end of the file.
    std::size_t ReadAt(void* buffer, std::size_t count, std::int64_t offset);

private:
    friend class Folder;
    ByteReader(int fd, std::string name, const struct stat& info);
    unsigned permissionBits_;
    std::int64_t lengthAtOpen_;
    std::int64_t modifiedAtOpen_;
    unsigned owner_;
    unsigned group_;
    bool wholeAtOpen_;
    std::int64_t blockSize_;
    bool locked_ = false;
};

// Writes bytes at offsets of a file it has just created.
class ByteWriter : public FileHandle {
public:
    void WriteAt(const void* buffer, std::size_t count, std::int64_t offset);
    void SetLength(std::int64_t length);

    // Gives the file the owner, group and extended attributes (ACLs among them) of `model`
    // where this process may set them, and the 0777 bits of its mode.
    void TakeOwnershipOf(const ByteReader& model);
    // Gives the file the times of last access and of last change of content that `model` has
    // now, where the file system keeps them.
    void TakeTimesOf(const ByteReader& model);
    // Which file this is, looked up now.
    FileId CurrentId() const;

    // Closes the file and deletes it: what was half written is not left behind.
    void Discard() noexcept;

private:
    friend class Folder;
    ByteWriter(int fd, std::string name, int folderFd)
        : FileHandle(fd, std::move(name)), folderFd_(folderFd) {}
    int folderFd_;  // the folder the name belongs to
};

// Called now and then during a long copy with the number of bytes copied so far.
using CopyProgress = std::function<void(std::int64_t bytesDone)>;

// Copies `count` bytes from `offset` in `source` to the start of `target`. Holes of a sparse
// source stay holes in the target, and memory use does not grow with `count`.
// A source shorter than `offset + count` fails with 62 "Input past end of file".
void CopyBytes(ByteReader& source, std::int64_t offset, std::int64_t count, ByteWriter& target,
               const CopyProgress& progress = {});

// How CopyBytes moves a range of more than 1 MiB that cannot share blocks: Splice, the
// program's way, as the plan for the file system says (platform/copy_plan.h; a splice where
// no plan says otherwise), or ReadWriteLoop, through a 1 MiB buffer with pread/pwrite in one
// thread and nothing allocated ahead (the plainest copy, which the benchmark times beside the
// program's way). A refused splice() goes on through a buffer of 256 KiB.
enum class LargeCopy { Splice, ReadWriteLoop };
void SetLargeCopy(LargeCopy way);  // only in the test programs and the benchmark (seams.h)

// A text file of UTF-8 lines, each ended by CR LF.
class TextWriter : public FileHandle {
public:
    void WriteLine(const std::string& line);

    // Takes, without waiting, the lock a run of the program holds on the log of the folder it
    // works in: false where the file system refuses such locks, 55 "File already open" while
    // another holds it. A lock of another kind than Lock() (a record lock of this open file),
    // so the run may still lock and trim the log itself as one of its files.
    bool LockAsRunLog() const;

private:
    friend class Folder;
    using FileHandle::FileHandle;
    bool createdHere_ = false;  // by Folder::AppendLog, which made the file
};

// Reads a text file a line at a time.
class TextReader : public FileHandle {
public:
    // The next line without its CR LF (or lone LF); fails with 62 at the end of the file.
    // A line longer than `maxLength` is not read to its end: what comes back is its first
    // maxLength + 1 bytes, enough to see it is too long, and the rest stays unread. The time
    // taken grows with the bytes read, however long the line.
    std::string ReadLine(std::size_t maxLength = std::string::npos);

private:
    friend class Folder;
    using FileHandle::FileHandle;
    std::string pending_;
    std::size_t searched_ = 0;  // bytes of pending_ known to hold no line break
    bool atEnd_ = false;
};

}  // namespace platform
