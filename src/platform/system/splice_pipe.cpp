#include "platform/splice_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace platform {

namespace {

// 1 MiB measured best here: smaller pipes cost more calls, and 1 MiB is also the most an
// ordinary user may ask for (/proc/sys/fs/pipe-max-size).
constexpr int kPreferredCapacity = 1 << 20;
constexpr int kLeastCapacity = 64 << 10;

struct Shared {
    std::unique_ptr<SplicePipe> pipe;
    // A child made by fork() shares the parent's pipe; it must make its own, or the two
    // could take each other's bytes.
    pid_t owner = 0;
};

// Each thread has a pipe of its own, so copies made at once never share one.
Shared& State() {
    thread_local Shared state;
    return state;
}

// The largest capacity the system grants, from 1 MiB down; the pipe's own size (64 KiB) when
// a user's pipes already hold all the system allows them.
std::size_t Enlarge(int fd) {
    for (int capacity = kPreferredCapacity; capacity >= kLeastCapacity; capacity /= 2) {
        const int granted = ::fcntl(fd, F_SETPIPE_SZ, capacity);
        if (granted >= capacity) {
            return static_cast<std::size_t>(granted);
        }
    }
    const int current = ::fcntl(fd, F_GETPIPE_SZ);
    return current > 0 ? static_cast<std::size_t>(current) : std::size_t{4096};
}

}  // namespace

SplicePipe* SplicePipe::Get() {
    Shared& state = State();
    const pid_t self = ::getpid();
    if (state.pipe && state.owner != self) {
        state.pipe.reset();  // closes this process's copies of the parent's descriptors
    }
    if (!state.pipe) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            return nullptr;
        }
        const std::size_t capacity = Enlarge(ends[1]);
        state.pipe.reset(new SplicePipe(ends[0], ends[1], capacity));
        state.owner = self;
    }
    return state.pipe.get();
}

void SplicePipe::Drop() noexcept {
    State().pipe.reset();
}

SplicePipe::~SplicePipe() {
    ::close(read_);
    ::close(write_);
}

}  // namespace platform
