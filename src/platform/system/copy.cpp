#include <fcntl.h>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/copy_plan.h"
#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/seams.h"
#include "platform/splice_pipe.h"

namespace platform {

namespace {

using faults::Step;

// Ranges up to this size go through copy_file_range: one call, no pipe, no buffer. Larger
// ones go the way the plan for the file system says: spliced through the pipe, or through
// a buffer, shared out among the threads when the range is split.
constexpr std::int64_t kChunk = std::int64_t{1} << 20;
// The buffer of a copy in one thread, and the least of each thread when a range is split.
// Several files are copied at once, each through a buffer of its own: this size took no
// longer than 1 MiB, alone and several at once, and eight such copies hold 2 MiB rather than 8.
constexpr std::int64_t kBuffer = std::int64_t{256} << 10;
// What the buffers of the threads of one split range add up to. The threads' writes into the
// one new file pass its lock one at a time, and fewer, longer writes take less of it: on XFS
// four threads of 512 KiB took a tenth less time than four of 256 KiB.
constexpr std::int64_t kSplitBuffers = std::int64_t{2} << 20;

// Errors by which splice() says it cannot work with these files (a file system without it);
// the copy then goes on through a buffer.
bool SpliceRefused(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

ssize_t Splice(int from, loff_t* fromOffset, int to, loff_t* toOffset, std::size_t count) {
    if (const int planned = faults::PlannedErrno(Step::Splice); planned != 0) {
        errno = planned;
        return -1;
    }
    return ::splice(from, fromOffset, to, toOffset, count, SPLICE_F_MOVE);
}

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};

// How many copies are under way in this process, in all its threads.
std::atomic<int> copiesInFlight = 0;

class InFlight {
public:
    InFlight() { ++copiesInFlight; }
    ~InFlight() { --copiesInFlight; }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;
};

int Processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Thrown inside a thread copying pieces of a range once another thread has failed or the
// copy was cancelled: that thread stops at its next chunk.
struct Stopped {};

// The pieces of one range that several threads copy: each takes the next piece not yet
// taken until none is left or one of them fails.
class Pieces {
public:
    // Pieces are this long in the target, and start on multiples of it there.
    static constexpr std::int64_t kLength = std::int64_t{8} << 20;

    Pieces(std::int64_t from, std::int64_t to, std::int64_t offset)
        : from_(from), to_(to), offset_(offset), next_((from - offset) / kLength) {}

    // The next piece as a range of the source; false when none is left or the copy stops.
    bool Take(std::int64_t& start, std::int64_t& end) {
        if (stop_.load()) {
            return false;
        }
        const std::int64_t index = next_.fetch_add(1);
        start = std::max(from_, offset_ + index * kLength);
        end = std::min(to_, offset_ + (index + 1) * kLength);
        return start < end;
    }

    void Copied(std::int64_t bytes) { copied_ += bytes; }
    std::int64_t CopiedSoFar() const { return copied_.load(); }
    void CheckNotStopped() const {
        if (stop_.load()) {
            throw Stopped{};
        }
    }
    void Stop() { stop_ = true; }

    // Keeps the first failure of a thread and stops the others.
    void Fail(std::exception_ptr failure) {
        {
            const std::lock_guard hold(lock_);
            if (!failure_) {
                failure_ = std::move(failure);
            }
        }
        Stop();
    }
    void RethrowFailure() {
        const std::lock_guard hold(lock_);
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    const std::int64_t from_;
    const std::int64_t to_;
    const std::int64_t offset_;
    std::atomic<std::int64_t> next_;
    std::atomic<std::int64_t> copied_ = 0;
    std::atomic<bool> stop_ = false;
    std::mutex lock_;
    std::exception_ptr failure_;
};

class Copier {
public:
    Copier(ByteReader& source, std::int64_t offset, ByteWriter& target,
           const CopyProgress& progress, std::int64_t sourceLength)
        : source_(source),
          offset_(offset),
          target_(target),
          progress_(progress),
          sourceLength_(sourceLength),
          block_(source.BlockSize()) {
        // The read/write loop the benchmark times beside the program's way is the copy as it
        // was made before: through 1 MiB.
        if (seams::LargeCopyWay() == LargeCopy::ReadWriteLoop) {
            plan_ = CopyPlan{.way = CopyPlan::Way::Buffer};
            chunk_ = kChunk;
        }
    }

    // Copies the source's bytes [from, to) to the same places less the offset.
    void CopySegment(std::int64_t from, std::int64_t to) {
        if (to - from > kChunk) {
            TryClone(from, to);
            if (to - from > kChunk) {
                const CopyPlan plan = Plan();
                if (plan.allocateAhead) {
                    AllocateAhead(from, to);
                }
                const int parts = PartsFor(plan, to - from, copiesInFlight.load(), Processors());
                if (parts > 1) {
                    CopyInParts(from, to, parts);
                    return;
                }
            }
        }
        if (from < to && to - from <= kChunk && TryKernelCopy(from, to)) {
            return;
        }
        CopyRun(from, to);
    }

    std::int64_t Done() const { return done_; }

private:
    // The plan for the target's file system, looked up once; the benchmark's read/write loop
    // is the plainest copy, in one thread with nothing allocated ahead.
    CopyPlan Plan() {
        if (!plan_) {
            struct statfs info {};
            plan_ = ::fstatfs(target_.Descriptor(), &info) == 0
                        ? PlanFor(static_cast<std::int64_t>(info.f_type))
                        : CopyPlan{};
        }
        return *plan_;
    }

    // [from, to) in this thread, the way the plan says; a refused splice hands the rest to
    // the buffer.
    void CopyRun(std::int64_t from, std::int64_t to) {
        if (from < to && spliceMayWork_ && Plan().way == CopyPlan::Way::Splice &&
            TrySplice(from, to)) {
            return;
        }
        if (from < to) {
            CopyThroughBuffer(from, to);
        }
    }

    // Splits [from, to) over `parts` threads, this one among them, each copying the pieces it
    // takes through a buffer or pipe of its own. Only this thread reports progress, so a
    // Cancel thrown by the progress stops the others at their next chunk; the first failure
    // of any thread ends the copy with its error once all have stopped.
    void CopyInParts(std::int64_t from, std::int64_t to, int parts) {
        Pieces pieces(from, to, offset_);
        const std::int64_t before = done_;
        const std::int64_t chunk = std::max(kBuffer, kSplitBuffers / parts / 4096 * 4096);
        const auto takePieces = [&](const CopyProgress& progress) {
            Copier copier(source_, offset_, target_, progress, sourceLength_);
            copier.plan_ = plan_;
            copier.chunk_ = chunk;
            std::int64_t start = 0;
            std::int64_t end = 0;
            while (pieces.Take(start, end)) {
                copier.CopyRun(start, end);
            }
        };
        const auto counting = [&pieces](std::int64_t& counted) {
            return [&pieces, &counted](std::int64_t done) {
                pieces.Copied(done - counted);
                counted = done;
                pieces.CheckNotStopped();
            };
        };
        std::vector<std::thread> others;
        const auto joinOthers = [&] {
            for (std::thread& other : others) {
                other.join();
            }
        };
        try {
            for (int i = 1; i < parts; ++i) {
                others.emplace_back([&] {
                    std::int64_t counted = 0;
                    try {
                        takePieces(counting(counted));
                    } catch (const Stopped&) {
                    } catch (...) {
                        pieces.Fail(std::current_exception());
                    }
                });
            }
        } catch (const std::system_error&) {
            // No more threads to be had: those started and this one share the pieces.
        } catch (...) {
            pieces.Stop();
            joinOthers();
            throw;
        }
        std::int64_t counted = 0;
        const auto count = counting(counted);
        try {
            takePieces([&](std::int64_t done) {
                count(done);
                Report(before + pieces.CopiedSoFar());
            });
        } catch (const Stopped&) {
        } catch (...) {
            pieces.Stop();
            joinOthers();
            throw;
        }
        joinOthers();
        pieces.RethrowFailure();
        Report(before + (to - from));
    }

    // Where the file system can share blocks between files (btrfs, XFS with reflink), a large
    // range on block boundaries is shared rather than copied: it takes no time and no space,
    // and a later write to either file gets blocks of its own. Elsewhere the first attempt
    // fails at once and the copy goes on through the buffer.
    void TryClone(std::int64_t& from, std::int64_t to) {
        if (!cloneMayWork_ || from % block_ != 0 || (from - offset_) % block_ != 0) {
            return;
        }
        // Only a range that reaches the end of the source may end off a block boundary.
        const std::int64_t length = to == sourceLength_ ? to - from : (to - from) / block_ * block_;
        if (length == 0) {
            return;
        }
        faults::Check(Step::Read);
        file_clone_range range{};
        range.src_fd = source_.Descriptor();
        range.src_offset = static_cast<std::uint64_t>(from);
        range.src_length = static_cast<std::uint64_t>(length);
        range.dest_offset = static_cast<std::uint64_t>(from - offset_);
        while (::ioctl(target_.Descriptor(), FICLONERANGE, &range) != 0) {
            if (errno == EINTR) {
                continue;
            }
            cloneMayWork_ = false;
            if (errno == EOPNOTSUPP || errno == EXDEV || errno == EINVAL || errno == ENOTTY ||
                errno == EPERM || errno == ETXTBSY) {
                return;
            }
            RaiseErrno(errno, target_.Name(), Action::Write);
        }
        from += length;
        Advance(length);
    }

    // The blocks of the whole range allocated in one call first, where the plan says so. The length
    // stays at what is written, so a copy that fails leaves no bytes past its end; a refusal, or
    // too little room, leaves the copy to go on and meet any shortage as it writes.
    void AllocateAhead(std::int64_t from, std::int64_t to) {
        if (!allocateMayWork_) {
            return;
        }
        if (::fallocate(target_.Descriptor(), FALLOC_FL_KEEP_SIZE, from - offset_, to - from) !=
            0) {
            allocateMayWork_ = false;
        }
    }

    // False when the kernel cannot copy between these two files; the caller then copies
    // through a buffer from the first byte not yet copied.
    bool TryKernelCopy(std::int64_t& from, std::int64_t to) {
        while (from < to) {
            faults::Check(Step::Read);
            loff_t in = from;
            loff_t out = from - offset_;
            const ssize_t copied =
                ::copy_file_range(source_.Descriptor(), &in, target_.Descriptor(), &out,
                                  static_cast<std::size_t>(to - from), 0);
            if (copied < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                    errno == EBADF) {
                    return false;
                }
                RaiseErrno(errno, target_.Name(), Action::Write);
            }
            if (copied == 0) {
                Raise(err::PastEndOfFile);
            }
            from += copied;
            Advance(copied);
        }
        return true;
    }

    // False when splice() is refused; the caller then goes on from the first byte not yet
    // in the target.
    bool TrySplice(std::int64_t& from, std::int64_t to) {
        SplicePipe* pipe = SplicePipe::Get();
        if (pipe == nullptr) {
            spliceMayWork_ = false;
            return false;
        }
        const auto capacity = static_cast<std::int64_t>(pipe->Capacity());
        while (from < to) {
            faults::Check(Step::Read);
            loff_t in = from;
            const ssize_t got = Splice(source_.Descriptor(), &in, pipe->WriteEnd(), nullptr,
                                       static_cast<std::size_t>(std::min(capacity, to - from)));
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                if (SpliceRefused(errno)) {
                    spliceMayWork_ = false;
                    return false;
                }
                RaiseErrno(errno, source_.Name(), Action::Read);
            }
            if (got == 0) {
                Raise(err::PastEndOfFile);  // the source has shrunk
            }
            if (!Drain(*pipe, from, got)) {
                spliceMayWork_ = false;
                return false;
            }
        }
        return true;
    }

    // Moves the `count` bytes in the pipe to the target at `from` less the offset. A pipe left
    // holding bytes, by a failure or a refusal, is thrown away.
    bool Drain(const SplicePipe& pipe, std::int64_t& from, ssize_t count) {
        try {
            while (count > 0) {
                faults::Check(Step::Write);
                loff_t out = from - offset_;
                const ssize_t put = Splice(pipe.ReadEnd(), nullptr, target_.Descriptor(), &out,
                                           static_cast<std::size_t>(count));
                if (put < 0) {
                    if (errno == EINTR) {
                        continue;
                    }
                    const int error = errno;
                    SplicePipe::Drop();
                    if (SpliceRefused(error)) {
                        return false;
                    }
                    RaiseErrno(error, target_.Name(), Action::Write);
                }
                count -= put;
                from += put;
                Advance(put);
            }
        } catch (...) {
            if (count > 0) {
                SplicePipe::Drop();
            }
            throw;
        }
        return true;
    }

    void CopyThroughBuffer(std::int64_t from, std::int64_t to) {
        if (!buffer_) {
            buffer_.reset(std::aligned_alloc(4096, static_cast<std::size_t>(chunk_)));
            if (!buffer_) {
                Raise(err::OutOfMemory);
            }
        }
        while (from < to) {
            const auto want = static_cast<std::size_t>(std::min(chunk_, to - from));
            const std::size_t got = source_.ReadAt(buffer_.get(), want, from);
            if (got == 0) {
                Raise(err::PastEndOfFile);
            }
            target_.WriteAt(buffer_.get(), got, from - offset_);
            from += static_cast<std::int64_t>(got);
            Advance(static_cast<std::int64_t>(got));
        }
    }

    void Advance(std::int64_t bytes) { Report(done_ + bytes); }

    void Report(std::int64_t done) {
        if (done <= done_) {
            return;
        }
        done_ = done;
        if (progress_) {
            progress_(done_);
        }
    }

    ByteReader& source_;
    std::int64_t offset_;
    ByteWriter& target_;
    const CopyProgress& progress_;
    std::int64_t sourceLength_;
    std::int64_t block_;
    bool cloneMayWork_ = true;
    std::optional<CopyPlan> plan_;
    std::int64_t chunk_ = kBuffer;  // the buffer's size
    bool spliceMayWork_ = true;
    bool allocateMayWork_ = true;
    std::unique_ptr<void, FreeDeleter> buffer_;
    std::int64_t done_ = 0;
};

// Where the next data at or after `position` starts, or `end` when only a hole is left.
std::int64_t NextData(int fd, std::int64_t position, std::int64_t end) {
    const off_t found = ::lseek(fd, static_cast<off_t>(position), SEEK_DATA);
    if (found >= 0) {
        return std::min<std::int64_t>(found, end);
    }
    if (errno == ENXIO) {
        return end;
    }
    RaiseErrno(errno);
}

std::int64_t NextHole(int fd, std::int64_t position, std::int64_t end) {
    const off_t found = ::lseek(fd, static_cast<off_t>(position), SEEK_HOLE);
    if (found < 0) {
        RaiseErrno(errno);
    }
    return std::min<std::int64_t>(found, end);
}

}  // namespace

// The program copies its own way; the benchmark and tests may choose the loop
// (platform/seams.h).
[[gnu::weak]] LargeCopy seams::LargeCopyWay() {
    return LargeCopy::Splice;
}

void CopyBytes(ByteReader& source, std::int64_t offset, std::int64_t count, ByteWriter& target,
               const CopyProgress& progress) {
    if (offset < 0 || count < 0) {
        Raise(err::InvalidArgument);
    }
    const std::int64_t end = offset + count;
    const InFlight inFlight;
    // A file that had as many blocks as bytes when it was opened had no holes: the copy needs
    // no seeks and not even a look at its length, as a file shortened since stops the copy
    // at its end with 62. A sparse one is looked at again, as the holes are searched within
    // its length as it is now.
    if (source.WholeAtOpen() && source.LengthAtOpen() >= end) {
        Copier(source, offset, target, progress, source.LengthAtOpen()).CopySegment(offset, end);
        return;
    }
    struct stat info {};
    if (::fstat(source.Descriptor(), &info) != 0) {
        RaiseErrno(errno);
    }
    if (info.st_size < end) {
        Raise(err::PastEndOfFile);
    }
    Copier copier(source, offset, target, progress, info.st_size);
    if (info.st_blocks * 512 >= info.st_size) {
        copier.CopySegment(offset, end);
        return;
    }
    const int fd = source.Descriptor();
    std::int64_t position = offset;
    std::int64_t written = offset;
    while (position < end) {
        const std::int64_t dataStart = NextData(fd, position, end);
        if (dataStart >= end) {
            break;
        }
        const std::int64_t dataEnd = NextHole(fd, dataStart, end);
        copier.CopySegment(dataStart, dataEnd);
        position = written = dataEnd;
    }
    if (written < end) {
        target.SetLength(count);  // the trailing hole
    }
}

}  // namespace platform
