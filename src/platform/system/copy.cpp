#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/splice_pipe.h"

namespace platform {

namespace {

using faults::Step;

// Ranges up to this size go through copy_file_range: one call, no pipe, no buffer. Larger
// ones are spliced through the pipe, or go through a buffer of this size.
constexpr std::int64_t kChunk = std::int64_t{1} << 20;

LargeCopy largeCopy = LargeCopy::Splice;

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

class Copier {
public:
    Copier(ByteReader& source, std::int64_t offset, ByteWriter& target,
           const CopyProgress& progress, std::int64_t sourceLength)
        : source_(source),
          offset_(offset),
          target_(target),
          progress_(progress),
          sourceLength_(sourceLength),
          block_(source.BlockSize()) {}

    // Copies the source's bytes [from, to) to the same places less the offset.
    void CopySegment(std::int64_t from, std::int64_t to) {
        if (to - from > kChunk) {
            TryClone(from, to);
            if (to - from > kChunk) {
                AllocateAhead(from, to);
            }
        }
        if (from < to && to - from <= kChunk && TryKernelCopy(from, to)) {
            return;
        }
        if (from < to && spliceMayWork_ && TrySplice(from, to)) {
            return;
        }
        if (from < to) {
            CopyThroughBuffer(from, to);
        }
    }

    std::int64_t Done() const { return done_; }

private:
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

    // ext4 finds room for each page as a copy writes it (delayed allocation); with the blocks
    // of the whole range allocated in one call first, the copy of 1 GiB takes a quarter less
    // time. XFS and btrfs measured no gain, and tmpfs would clear every page first. The
    // length stays at what is written, so a copy that fails leaves no bytes past its end; a
    // refusal, or too little room, leaves the copy to go on and find out as before.
    void AllocateAhead(std::int64_t from, std::int64_t to) {
        struct statfs info {};
        if (!allocateMayWork_ || ::fstatfs(target_.Descriptor(), &info) != 0 ||
            info.f_type != EXT4_SUPER_MAGIC) {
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
            buffer_.reset(std::aligned_alloc(4096, kChunk));
            if (!buffer_) {
                Raise(err::OutOfMemory);
            }
        }
        while (from < to) {
            const auto want = static_cast<std::size_t>(std::min(kChunk, to - from));
            const std::size_t got = source_.ReadAt(buffer_.get(), want, from);
            if (got == 0) {
                Raise(err::PastEndOfFile);
            }
            target_.WriteAt(buffer_.get(), got, from - offset_);
            from += static_cast<std::int64_t>(got);
            Advance(static_cast<std::int64_t>(got));
        }
    }

    void Advance(std::int64_t bytes) {
        done_ += bytes;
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
    bool spliceMayWork_ = largeCopy == LargeCopy::Splice;
    bool allocateMayWork_ = largeCopy == LargeCopy::Splice;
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

void SetLargeCopy(LargeCopy way) {
    largeCopy = way;
}

void CopyBytes(ByteReader& source, std::int64_t offset, std::int64_t count, ByteWriter& target,
               const CopyProgress& progress) {
    if (offset < 0 || count < 0) {
        Raise(err::InvalidArgument);
    }
    const std::int64_t end = offset + count;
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
