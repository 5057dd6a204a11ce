#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>

#include "platform/file_ends.h"
#include "platform/files.h"

struct stat;

namespace platform {

// A folder that names are resolved against: once opened it stays the same folder even when
// it is renamed or another is put in its place, so no name of a run is looked up twice in
// different folders. Names are bytes without a folder part.
class Folder {
public:
    // The process's current folder, as it is at each call; nothing is opened.
    static Folder Current();
    // Holds the folder `path` open (for names only: a folder this user may enter but not list
    // will do).
    static Folder Open(const std::string& path);

    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&&) = delete;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder();

    // Opens a regular file (through a symbolic link) to read it and takes the lock that keeps
    // other runs of the program off it for as long as it stays open: 55 "File already open"
    // while another run holds it. 53 when missing, 75 when it is no regular file.
    ByteReader OpenLocked(const std::string& name) const;
    // Opens a regular file (through a symbolic link) to read its lines, without waiting: a
    // FIFO or a device is refused with 75, as anything else but a regular file is.
    TextReader OpenText(const std::string& name) const;
    // The length of the file `name` leads to (through symbolic links).
    std::int64_t Length(const std::string& name) const;
    // Reads at most `each` bytes from the front of the regular file `name` and at most `each`
    // from its end, to show them. Opened without waiting for a writer or a device (a FIFO or a
    // device is refused with 75 "Path/File access error" before anything is read), never
    // changing the file's time of last access where this user may keep it.
    FileEnds ReadEnds(const std::string& name, std::size_t each) const;
    // Whether `name` leads to the very file `file` has open.
    bool Leads(const std::string& name, const FileHandle& file) const;
    // Whether `name` leads to the regular file `id`.
    bool Leads(const std::string& name, const FileId& id) const;
    // The same as Leads, asking the file system itself by opening the name rather than taking
    // what the kernel remembers of it: through FUSE a name that a refused rename dropped
    // (fusefat, its folder full) still looks there for a while.
    bool LeadsNow(const std::string& name, const FileHandle& file) const;
    // The state of the file `name` leads to (through symbolic links); nothing when it cannot be
    // looked at.
    std::optional<FileState> StateOf(const std::string& name) const;
    // Whether the folder lies on a file system of a local disk or of memory (ext2 to ext4,
    // XFS, btrfs, F2FS, tmpfs), where several copies at once each go at the speed of one;
    // false for FUSE, network and any other file system.
    bool OnLocalFileSystem() const;
    // Whether changes of names in different folders of this file system go at once, each
    // folder's one at a time (ext4, XFS, tmpfs); false where they pass one at a time for the
    // whole file system (btrfs, whose tree of names they all change) or that is not known.
    bool FoldersChangeAtOnce() const;
    // Whether a look at a name this folder does not hold, made early by threads that share the
    // folder, spares a later link into that name a search of the folder under its lock (ext4;
    // on XFS and tmpfs the looks cost more than they spared).
    bool EarlyLooksSpareLinks() const;

    // Opens a log for appending, creating it when missing; a symbolic link or anything but a
    // regular file at `name` is refused with 75 "Path/File access error", and so is a file
    // with other names (its backup `name`.bak aside) and, in a sticky folder others may
    // write, one owned by neither this user nor the folder's owner.
    TextWriter AppendLog(const std::string& name) const;
    // Removes the log `log` where AppendLog created it and nothing has been written to it,
    // while its name still leads to it, so a run that wrote no line leaves no empty log. A log
    // that was there before stays as it is. Failures are dropped.
    void RemoveIfUnwritten(const TextWriter& log) const noexcept;

    // Creates `name` exclusively for new content, readable by this user alone (without the
    // ACL it would take from the folder's default ACL) and with the mark of the program's
    // hidden files on it from its first instant (an unnamed file, named once marked, where
    // the file system has them). Where the name is taken, a leftover of the program's there
    // (see IsLeftover) is removed first when `mayClear` says the caller holds a lock that
    // keeps every other run off this name; anything else, or a leftover without `mayClear`,
    // is left as it is, and nothing comes back.
    std::optional<ByteWriter> CreateHidden(const std::string& name, const std::string& backupName,
                                           bool mayClear) const;
    // Whether `name` is what a killed trim left: a regular file with the mark of the program's
    // hidden files, or a second name of the file under `backupName`, the old file whose
    // hidden name had not yet gone.
    bool IsLeftover(const std::string& name, const std::string& backupName) const;
    // Whether anything is at `name` (a symbolic link itself, not its target).
    bool Has(const std::string& name) const;
    // The names here that begin with a dot, read in one listing; nothing where the folder
    // holds more than `most` names (or cannot be listed), as a look at each name wanted then
    // costs less.
    std::optional<std::unordered_set<std::string>> DottedNames(std::size_t most) const;
    // Takes the mark off the file `name` (a new file now in its place), dropping any failure.
    void Unmark(const std::string& name) const noexcept;

    void Delete(const std::string& name) const;

    // What happened to a step that gives a file a new name that must be free.
    enum class Naming { Done, Taken, Unsupported };

    // A second name `to` for the file `from` (a symbolic link itself, not its target);
    // Unsupported where the file system or the rights refuse hard links.
    Naming Link(const std::string& from, const std::string& to) const;
    // Moves `from` to the free name `to`; Taken when `to` exists.
    Naming Move(const std::string& from, const std::string& to) const;
    // Renames `from` to `to`, replacing whatever `to` was in one step.
    void Replace(const std::string& from, const std::string& to) const;
    // Swaps the files of two names in one step; false where the file system cannot.
    bool Exchange(const std::string& first, const std::string& second) const;
    // The same three with the first name in `fromFolder`, a folder on this one's file system.
    Naming Move(const Folder& fromFolder, const std::string& from, const std::string& to) const;
    void Replace(const Folder& fromFolder, const std::string& from, const std::string& to) const;
    bool Exchange(const Folder& firstFolder, const std::string& first,
                  const std::string& second) const;

    // Makes the folder `name` here for the hidden files of a run, this user's alone, empty; a
    // folder of that name left by a killed run (this user's, and no one else's rights on it)
    // is cleared first of what the program leaves there, its marked new files, names of old
    // files that have other names too and folders of its own made in it (cleared alike), and
    // made afresh. Nothing comes back where that cannot be, and anything else at that name
    // stays as it is. Only for the run that holds this folder's lock.
    std::optional<Folder> MakeOwnFolder(const std::string& name) const;
    // Removes the empty folder `name`, dropping any failure.
    void RemoveFolder(const std::string& name) const noexcept;

    int Descriptor() const { return fd_; }

private:
    explicit Folder(int fd) : fd_(fd) {}
    bool LogOfThisFolder(const std::string& name, const struct stat& log) const;
    std::optional<std::int64_t> FileSystemType() const;
    int fd_;
};

}  // namespace platform
