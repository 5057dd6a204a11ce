#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/folder.h"
#include "trim/trim_steps.h"

namespace Code {

// How many files a run in `folder` copies at once: the number a test set, or else a number
// measured to fit the machine's cores on a local file system, and 1 on FUSE and network file
// systems, where copies at once only queue behind each other.
int FilesAtOnce(const platform::Folder& folder);
// For tests that count calls of the file services: 0 (the default) measures again. Only in
// the test programs; the program asks FilesAtOnceSet, which says 0 (see platform/seams.h).
void SetFilesAtOnce(int count);
int FilesAtOnceSet();
// For the tests that compare a run with one file after another: each turn waits until every
// copy the run may make ahead of it is made, so a file copied ahead too early differs in every
// run, not only when the threads happen to be fast. Only in the test programs, as above.
void SetCopiesAheadFirst(bool first);
bool CopiesAheadFirstSet();

// Copies the new content of a run's files ahead of their turn, several at once, in the run's
// folder, while the run puts each in place in list order. A file whose content or lock an
// earlier trim of the run may change (the same file twice, under a second name or through a
// link; NAME beside NAME.bak; the log; a hidden name of the program's) is not copied ahead: it
// is done the ordinary way when its turn comes.
class AheadCopies {
public:
    // With `atOnce` 1, or a single file, nothing is copied ahead.
    AheadCopies(const std::vector<std::string>& names, std::int32_t skipCount,
                std::int32_t cropLength, int atOnce);
    // Stops the copies in flight and removes every hidden file no turn took.
    ~AheadCopies();
    AheadCopies(const AheadCopies&) = delete;
    AheadCopies& operator=(const AheadCopies&) = delete;

    enum class Turn {
        Ready,     // the new content is in `made`
        Ordinary,  // not copied ahead, or its copy failed: the file is done the ordinary way
        Stopped,   // Stop() came while it was copied: it is as it was
    };
    // The turn of file `index`, the files taken in list order: waits for its copy, calling
    // `waiting` every few milliseconds while it waits. An index past the names is Ordinary.
    Turn Take(std::size_t index, std::optional<NewContent>& made,
              const std::function<void()>& waiting);
    // Stops every copy in flight; the files they were made for stay as they were.
    void Stop();
    // The bytes copied so far of the files from `first` on that are not yet taken, each counted
    // as the share of `lengths` its copy has done.
    std::int64_t CopiedShare(std::size_t first, const std::vector<std::int64_t>& lengths) const;

private:
    enum class State { NotAhead, Waiting, Copying, Done, Failed, Interrupted, Taken };
    struct Slot {
        std::string name;
        std::optional<platform::FileId> id;
        State state = State::NotAhead;
        bool small = false;       // under 1 MiB when the run started
        bool givenAgain = false;  // a later turn opens the same file
        // Held apart, as only the files copied ahead and not yet taken have one: a run keeps a
        // slot for every file it was given.
        std::unique_ptr<NewContent> made;
        std::atomic<std::int64_t> done{0};
        std::atomic<std::int64_t> toCopy{0};
    };

    // What the turns leave a worker to do when it suits: hidden names in its folder that hold
    // old files beside their backups, to remove, and files put in place, to close.
    struct Left {
        std::vector<std::string> names;
        std::vector<platform::ByteReader> sources;
    };
    struct Worker {
        std::size_t number = 0;
        // Its folder in the run's own, where one could be made.
        std::optional<platform::Folder> place;
        Left left;
        bool copiesMade = false;  // it has nothing more to copy
        std::thread thread;
    };

    void Work(Worker& worker);
    std::optional<std::size_t> NextToCopy(std::unique_lock<std::mutex>& lock);
    void Copy(std::size_t index, Worker& worker);
    // Where `worker` makes its hidden files.
    const platform::Folder& Place(const Worker& worker) const;
    // Removes the old names and closes the files the turns left to `worker`.
    void TidyUp(const Worker& worker, Left left) const;

    const std::int32_t skipCount_;
    const std::int32_t cropLength_;
    // A folder of the run's own in the run's folder, for the hidden files of the copies ahead,
    // where one could be made: changes of names there leave the run's folder, whose changes
    // pass one at a time, to the backups and the exchanges.
    std::optional<platform::Folder> own_;
    // The names beginning with a dot in the run's folder when it started, where one listing
    // costs less than a look beside each file for a leftover of a killed trim.
    std::optional<std::unordered_set<std::string>> dotted_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::size_t window_ = 0;       // how far ahead of the turn copies go
    std::size_t smallWindow_ = 0;  // and copies of small files
    bool onlySmall_ = false;       // every file copied ahead is small
    static constexpr std::size_t kNone = ~std::size_t{0};
    mutable std::mutex mutex_;
    std::condition_variable workToDo_;   // for the workers: turns moved on, names left, Stop()
    std::condition_variable copyEnded_;  // for the turn: its copy ended, or Stop()
    std::size_t turn_ = 0;
    std::size_t next_ = 0;
    std::size_t awaited_ = kNone;  // the file whose copy the turn waits for
    std::size_t wakeAt_ = 0;       // the turn at which the sleeping workers are woken
    std::atomic<bool> stop_{false};
    std::size_t idle_ = 0;      // workers with nothing to copy now, or none left
    std::size_t sleeping_ = 0;  // workers waiting for the turns to move on
    std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace Code
