#pragma once

#include <cstddef>

namespace platform {

// The pipe that large copies pass through. splice() moves references to the source's cached
// pages into it, and a second splice() copies them once, into the new file: no buffer in this
// process and one copy fewer than a read/write loop. One pipe serves every copy a thread makes;
// it is made by the thread's first large copy and closed on exec or when the thread ends.
class SplicePipe {
public:
    // The calling thread's pipe, empty; nullptr when no pipe can be made.
    static SplicePipe* Get();

    // After a failure the pipe may still hold bytes of the copy that failed: it is closed,
    // and the next Get() makes a fresh one.
    static void Drop() noexcept;

    int ReadEnd() const { return read_; }
    int WriteEnd() const { return write_; }
    std::size_t Capacity() const { return capacity_; }

    SplicePipe(const SplicePipe&) = delete;
    SplicePipe& operator=(const SplicePipe&) = delete;
    ~SplicePipe();

private:
    SplicePipe(int read, int write, std::size_t capacity)
        : read_(read), write_(write), capacity_(capacity) {}

    int read_;
    int write_;
    std::size_t capacity_;
};

}  // namespace platform
