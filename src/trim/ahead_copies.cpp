#include "trim/ahead_copies.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/errors.h"
#include "platform/program.h"
#include "trim/hidden_name.h"
#include "trim/put_in_place.h"
#include "trim/run_folder.h"

namespace Code {

namespace {

// On this machine (15 cores, shared with other work), 100 copies of 16 MiB took about half
// as long with 8 at once as with 4 on ext4 and tmpfs, a little less on XFS and as long on
// btrfs, where the disk sets the pace (see docs/performance.md).
constexpr unsigned kMostAtOnce = 8;

// Files under this size are small: copied far ahead of the turn, as each of their steps
// changes a folder and the changes of one folder pass one at a time. Handed over one at a
// time, 10,000 files of 4 KiB took 1.5 times as long as at their turns; threads that keep
// hundreds ahead took 0.7 times as long.
constexpr std::int64_t kLeastLarge = std::int64_t{1} << 20;

// With each thread's hidden files in a folder of its own, the turns' changes of the files'
// folder set the pace: 10,000 files of 4 KiB on ext4 took 0.8 times as long with three threads
// as with one, quiet and busy (two were slower busy, four no faster), and 0.7 times on XFS and
// tmpfs. On btrfs, whose changes of names pass one at a time, one thread did best.
constexpr std::size_t kSmallFileThreads = 3;

std::size_t SmallFileThreads(const platform::Folder& folder, int atOnce) {
    return folder.FoldersChangeAtOnce()
               ? std::min(static_cast<std::size_t>(atOnce), kSmallFileThreads)
               : std::size_t{1};
}

// How far ahead of the turn copies may go, in files per copy at once: enough that a copy is
// always ready when its turn comes, few enough that the new files do not fill the disk (16
// files, as many as when four copies went at once).
constexpr std::size_t kFilesAheadPerCopy = 2;

// How far ahead of the turn small files may be copied: under 512 MiB of new files. Each one
// ready holds a descriptor until its turn, so a low limit of open files lowers it, leaving the
// run room for its own files and for the larger copies.
constexpr std::size_t kSmallFilesAhead = 512;
constexpr std::int64_t kDescriptorsKept = 64;

// A thread that has copied small files as far ahead as it may is woken once there is room
// for this many more, and one with every copy made once it has this many old names to remove:
// at every turn, the wake would cost the turn as much as a file's step.
constexpr std::size_t kSmallFilesWoken = 32;
constexpr std::size_t kOldNamesAtOnce = 32;

std::size_t SmallFilesAhead() {
    const std::int64_t room = (platform::OpenFilesLimit() - kDescriptorsKept) / 2;
    return static_cast<std::size_t>(
        std::clamp<std::int64_t>(room, 0, static_cast<std::int64_t>(kSmallFilesAhead)));
}

bool EndsWith(const std::string& name, const std::string& end) {
    return name.size() >= end.size() &&
           name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// A name such as the program gives its hidden files.
bool LooksHidden(const std::string& name) {
    return !name.empty() && name[0] == '.' && name.find(".pelbo") != std::string::npos;
}

struct FileIdHash {
    std::size_t operator()(const platform::FileId& id) const {
        return std::hash<std::uint64_t>()(id.inode) ^ (std::hash<std::uint64_t>()(id.device) << 1);
    }
};

// Enough names for a thread of its own to look at: a thread costs about as much to start as
// a hundred first looks at names.
constexpr std::size_t kNamesPerLooker = 1024;

// The states of `names` in `folder`, looked at by up to `threads` threads: the first look at
// a name not yet known searches the folder, which several threads may do at once.
std::vector<std::optional<platform::FileState>> StatesOf(const platform::Folder& folder,
                                                         const std::vector<std::string>& names,
                                                         std::size_t threads) {
    std::vector<std::optional<platform::FileState>> states(names.size());
    const bool lookAtBackups = folder.EarlyLooksSpareLinks();
    const std::size_t parts = std::clamp(names.size() / kNamesPerLooker, std::size_t{1}, threads);
    const auto lookAt = [&](std::size_t part) {
        const std::size_t end = names.size() * (part + 1) / parts;
        for (std::size_t index = names.size() * part / parts; index < end; ++index) {
            states[index] = folder.StateOf(names[index]);
            // A small file's backup name is looked at here too, where threads may search the
            // folder at once: the kernel then knows whether the name is free, and the turn's
            // link into it need not search the folder again under its lock.
            if (lookAtBackups && states[index] && states[index]->length < kLeastLarge) {
                (void)folder.Has(names[index] + ".bak");
            }
        }
    };
    std::vector<std::jthread> lookers;
    for (std::size_t part = 1; part < parts; ++part) {
        try {
            lookers.emplace_back(lookAt, part);
        } catch (const std::system_error&) {
            lookAt(part);  // no thread to be had: this one looks
        }
    }
    lookAt(0);
    return states;
}

struct AheadPlan {
    std::vector<bool> ahead;  // may be copied ahead
    std::vector<bool> again;  // the file is given again later, under this name or another
};

// Which of `names`, in the states `states`, may be copied ahead: none that an earlier trim of
// the run could change or keep locked, nor one whose trim could change another's.
AheadPlan MayGoAhead(const std::vector<std::string>& names,
                     const std::vector<std::optional<platform::FileState>>& states,
                     const std::optional<platform::FileState>& log) {
    const std::unordered_set<std::string> selected(names.begin(), names.end());
    const bool hiddenSelected = std::any_of(names.begin(), names.end(), LooksHidden);
    std::unordered_map<platform::FileId, std::size_t, FileIdHash> first;
    AheadPlan plan{std::vector<bool>(names.size(), false), std::vector<bool>(names.size(), false)};
    for (std::size_t index = 0; index < names.size(); ++index) {
        const std::string& name = names[index];
        const auto& state = states[index];
        if (!state) {
            continue;
        }
        if (const auto [at, isNew] = first.try_emplace(state->id, index); !isNew) {
            plan.again[at->second] = true;
            continue;
        }
        if ((log && state->id == log->id) || LooksHidden(name) ||
            selected.contains(name + ".bak")) {
            continue;
        }
        if (EndsWith(name, ".bak") && selected.contains(name.substr(0, name.size() - 4))) {
            continue;
        }
        bool hiddenNameSelected = false;
        for (int choice = 0; hiddenSelected && choice < HiddenNameCount; ++choice) {
            hiddenNameSelected = hiddenNameSelected || selected.contains(HiddenName(name, choice));
        }
        plan.ahead[index] = !hiddenNameSelected;
    }
    return plan;
}

// A folder of at most this many names for each file copied ahead is listed once, rather than
// looked into beside each file for a leftover: on ext4 that look, at a name the folder does
// not hold, searches the folder under its lock, and for 10,000 small files it took back all
// that their hidden files in a folder of their own had gained.
constexpr std::size_t kNamesListedPerFile = 8;
constexpr std::size_t kNamesListedAtLeast = 64;

// The folder of a run's own, for the hidden files of its copies ahead. Its name looks like a
// hidden name of the program's, so a selected file of that name is not copied ahead.
constexpr const char* kOwnFolder = ".pelbo-ahead";

// Each thread makes its hidden files in a folder of its own in that one, as a folder's
// changes pass one at a time.
std::string WorkerFolder(std::size_t number) {
    return std::to_string(number + 1);
}

bool Unchanged(const platform::ByteReader& source) {
    try {
        return source.StateNow() == source.StateAtOpen();
    } catch (const platform::Error&) {
        return false;
    }
}

}  // namespace

int FilesAtOnce(const platform::Folder& folder) {
    if (const int set = FilesAtOnceSet(); set > 0) {
        return set;
    }
    if (!folder.OnLocalFileSystem()) {
        return 1;
    }
    return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostAtOnce));
}

// The program measures; a test may set the number (platform/seams.h).
[[gnu::weak]] int FilesAtOnceSet() {
    return 0;
}

// The program lets each turn go as soon as its own file is ready.
[[gnu::weak]] bool CopiesAheadFirstSet() {
    return false;
}

AheadCopies::AheadCopies(const std::vector<std::string>& names, std::int32_t skipCount,
                         std::int32_t cropLength, int atOnce)
    : skipCount_(skipCount), cropLength_(cropLength) {
    const bool anyAhead = atOnce > 1 && names.size() > 1;
    std::vector<std::optional<platform::FileState>> states;
    AheadPlan plan;
    if (anyAhead) {
        const platform::Folder& folder = RunFolder();
        states = StatesOf(folder, names, static_cast<std::size_t>(atOnce));
        plan = MayGoAhead(names, states, folder.StateOf(LogFileName));
    }
    // The slots are made once that look is over, in the memory it leaves: for a run of many
    // small files the two together would double what the run holds at its start.
    slots_.reserve(names.size());
    for (const auto& name : names) {
        slots_.push_back(std::make_unique<Slot>());
        slots_.back()->name = name;
    }
    if (!anyAhead) {
        return;
    }
    smallWindow_ = SmallFilesAhead();
    std::size_t largeCount = 0;
    std::size_t smallCount = 0;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (states[index]) {
            slots_[index]->id = states[index]->id;
            slots_[index]->givenAgain = plan.again[index];
            slots_[index]->small = states[index]->length < kLeastLarge;
        }
        if (plan.ahead[index] && (!slots_[index]->small || smallWindow_ > 0)) {
            slots_[index]->state = State::Waiting;
            ++(slots_[index]->small ? smallCount : largeCount);
        }
    }
    onlySmall_ = largeCount == 0;
    const auto threads =
        std::max(std::min(static_cast<std::size_t>(atOnce), largeCount),
                 smallCount > 0 ? SmallFileThreads(RunFolder(), atOnce) : std::size_t{0});
    window_ = static_cast<std::size_t>(atOnce) * kFilesAheadPerCopy;
    // Only a run that holds its folder's lock may clear what a killed one left there.
    if (threads > 0 && RunHoldsFolder()) {
        if (auto own = RunFolder().MakeOwnFolder(kOwnFolder)) {
            own_.emplace(std::move(*own));
            dotted_ = RunFolder().DottedNames(kNamesListedPerFile * (smallCount + largeCount) +
                                              kNamesListedAtLeast);
        }
    }
    for (std::size_t number = 0; number < threads; ++number) {
        auto worker = std::make_unique<Worker>();
        worker->number = number;
        if (auto place = own_ ? own_->MakeOwnFolder(WorkerFolder(number)) : std::nullopt) {
            worker->place.emplace(std::move(*place));
        }
        workers_.push_back(std::move(worker));
    }
    for (auto& worker : workers_) {
        worker->thread = std::thread([this, &worker = *worker] { Work(worker); });
    }
}

AheadCopies::~AheadCopies() {
    Stop();
    for (auto& worker : workers_) {
        worker->thread.join();
    }
    bool hiddenLeft = false;
    for (auto& slot : slots_) {
        if (slot->made) {
            DeleteQuietly(*slot->made->place, slot->made->name);
            hiddenLeft = true;
        }
    }
    for (auto& worker : workers_) {
        const bool namesLeft = !worker->left.names.empty();
        TidyUp(*worker, std::move(worker->left));
        if (worker->place && (namesLeft || hiddenLeft)) {
            own_->RemoveFolder(WorkerFolder(worker->number));
        }
        worker->place.reset();
    }
    if (own_) {
        own_.reset();
        RunFolder().RemoveFolder(kOwnFolder);
    }
}

const platform::Folder& AheadCopies::Place(const Worker& worker) const {
    if (worker.place) {
        return *worker.place;
    }
    return own_ ? *own_ : RunFolder();
}

void AheadCopies::TidyUp(const Worker& worker, Left left) const {
    for (const auto& name : left.names) {
        DeleteQuietly(Place(worker), name);
    }
    left.sources.clear();  // each closed, its lock let go
}

void AheadCopies::Stop() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    workToDo_.notify_all();
    copyEnded_.notify_all();
}

AheadCopies::Turn AheadCopies::Take(std::size_t index, std::optional<NewContent>& made,
                                    const std::function<void()>& waiting) {
    if (index >= slots_.size()) {
        return Turn::Ordinary;  // a file given after those copied ahead
    }
    std::unique_lock lock(mutex_);
    turn_ = index;
    if (sleeping_ > 0 && turn_ >= wakeAt_) {
        workToDo_.notify_all();
    }
    if (CopiesAheadFirstSet()) {
        copyEnded_.wait(lock, [&] { return idle_ == workers_.size(); });
    }
    Slot& slot = *slots_[index];
    // A file no copy has started on yet is done now, at its turn, rather than waited for.
    awaited_ = index;
    while (slot.state == State::Copying) {
        if (!copyEnded_.wait_for(lock, std::chrono::milliseconds(10),
                                 [&] { return slot.state != State::Copying; })) {
            lock.unlock();
            waiting();
            lock.lock();
        }
    }
    awaited_ = kNone;
    const State state = std::exchange(slot.state, State::Taken);
    switch (state) {
        case State::Done:
            made = std::move(*slot.made);
            slot.made.reset();
            lock.unlock();
            // A file written to since its copy was made is copied again at its turn.
            if (!Unchanged(made->source)) {
                DeleteQuietly(*made->place, made->name);
                made.reset();
                return Turn::Ordinary;
            }
            return Turn::Ready;
        case State::Interrupted:
            return Turn::Stopped;
        default:
            return Turn::Ordinary;
    }
}

std::int64_t AheadCopies::CopiedShare(std::size_t first,
                                      const std::vector<std::int64_t>& lengths) const {
    const std::lock_guard lock(mutex_);
    std::int64_t share = 0;
    const std::size_t end = std::min({slots_.size(), lengths.size(), first + window_ + 1});
    for (std::size_t index = first; index < end; ++index) {
        const Slot& slot = *slots_[index];
        const std::int64_t toCopy = slot.toCopy.load();
        if ((slot.state == State::Copying || slot.state == State::Done) && toCopy > 0) {
            const double done =
                static_cast<double>(std::clamp<std::int64_t>(slot.done.load(), 0, toCopy));
            share += static_cast<std::int64_t>(done / static_cast<double>(toCopy) *
                                               static_cast<double>(lengths[index]));
        }
    }
    return share;
}

std::optional<std::size_t> AheadCopies::NextToCopy(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        if (stop_) {
            return std::nullopt;
        }
        while (next_ < slots_.size() && slots_[next_]->state != State::Waiting) {
            ++next_;
        }
        if (next_ == slots_.size()) {
            return std::nullopt;
        }
        const bool small = slots_[next_]->small;
        const std::size_t window = small ? smallWindow_ : window_;
        if (next_ < turn_ + window) {
            slots_[next_]->state = State::Copying;
            return next_++;
        }
        // Woken once the turns have made room for several copies, not at every turn.
        wakeAt_ = next_ + std::min(window, small ? kSmallFilesWoken : std::size_t{1}) - window;
        ++idle_;
        if (CopiesAheadFirstSet()) {
            copyEnded_.notify_all();  // a turn may wait for every copy ahead to be made
        }
        ++sleeping_;
        workToDo_.wait(lock);
        --sleeping_;
        --idle_;
    }
}

void AheadCopies::Work(Worker& worker) {
    // Small files are copied ahead faster than the turns put them in place, so the turns set
    // the pace: a worker woken for more copies waits for its share of the processor rather
    // than taking the turn's (beside a busy load, 0.85 times the time). Where a large file's
    // copy sets the pace, its worker needs the processor at once (1.4 times the time).
    if (onlySmall_) {
        platform::WakeWithoutPreempting();
    }
    std::unique_lock lock(mutex_);
    while (const auto index = NextToCopy(lock)) {
        Left left = std::exchange(worker.left, {});
        lock.unlock();
        TidyUp(worker, std::move(left));
        Copy(*index, worker);
        lock.lock();
    }
    ++idle_;
    if (CopiesAheadFirstSet()) {
        copyEnded_.notify_all();
    }
    // With its copies made, the worker still removes the old names the turns leave it, and
    // closes their files, a few at a time, until the run ends.
    worker.copiesMade = true;
    for (bool last = false; !last;) {
        workToDo_.wait(lock, [&] { return stop_ || worker.left.names.size() >= kOldNamesAtOnce; });
        last = stop_;
        Left left = std::exchange(worker.left, {});
        lock.unlock();
        TidyUp(worker, std::move(left));
        lock.lock();
    }
    // Its folder goes now, beside the other workers' (each removal takes milliseconds, as the
    // kernel forgets every name the folder had); one that still holds a file stays for the end.
    lock.unlock();
    if (worker.place) {
        own_->RemoveFolder(WorkerFolder(worker.number));
    }
}

// Copies one file ahead; on any failure nothing of the copy is left, and the file is done the
// ordinary way at its turn, which tells the failure should it come again.
void AheadCopies::Copy(std::size_t index, Worker& worker) {
    Slot& slot = *slots_[index];
    const platform::Folder& place = Place(worker);
    std::optional<NewContent> made;
    std::unique_ptr<NewContent> kept;
    State end = State::Failed;
    try {
        const bool nothingBeside = dotted_ && !dotted_->contains(HiddenName(slot.name, 0));
        made = WriteAhead(slot.name, skipCount_, cropLength_, place, nothingBeside,
                          [&](std::int64_t done, std::int64_t toCopy) {
                              slot.toCopy = toCopy;
                              slot.done = done;
                              if (stop_ && done < toCopy) {
                                  platform::Raise(platform::err::UserInterrupt);
                              }
                          });
        // The name led elsewhere when the run started: that file is for its turn to find.
        if (made && made->source.Id() == slot.id) {
            made->removeLater = [this, &worker](const std::string& name) {
                std::unique_lock lock(mutex_);
                worker.left.names.push_back(name);
                if (worker.copiesMade && worker.left.names.size() == kOldNamesAtOnce) {
                    lock.unlock();
                    workToDo_.notify_all();
                }
            };
            // A file no later turn opens again may stay open, and locked, a little longer: its
            // close is one step less for the turn. Each thread keeps a few such descriptors,
            // and only where the limit of open files leaves room for them beside the copies
            // ready ahead; the rest close at their turns.
            if (!slot.givenAgain && 2 * kOldNamesAtOnce * workers_.size() <= smallWindow_) {
                made->closeLater = [this, &worker](platform::ByteReader&& source) {
                    const std::lock_guard lock(mutex_);
                    if (worker.left.sources.size() < kOldNamesAtOnce) {
                        worker.left.sources.push_back(std::move(source));
                    }
                };
            }
            kept = std::make_unique<NewContent>(std::move(*made));
            made.reset();
            end = State::Done;
        } else if (made) {
            DeleteQuietly(place, made->name);
            made.reset();
        }
    } catch (const platform::Error& error) {
        end = error.Number() == platform::err::UserInterrupt ? State::Interrupted : State::Failed;
    } catch (...) {
        end = State::Failed;
        if (made) {  // no memory to keep it in
            DeleteQuietly(place, made->name);
        }
    }
    bool awaited = false;
    {
        const std::lock_guard lock(mutex_);
        slot.made = std::move(kept);
        slot.state = end;
        awaited = awaited_ == index;
    }
    if (awaited) {
        copyEnded_.notify_all();
    }
}

}  // namespace Code
