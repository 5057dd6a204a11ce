#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/errors.h"
#include "platform/faults.h"
#include "platform/files.h"

namespace platform {

namespace {

using faults::Step;

// A 1 MiB read/write loop keeps pace with the fastest tools for large ranges; below this
// size the kernel's copy is cheaper, as it needs no buffer at all.
constexpr std::int64_t kChunk = std::int64_t{1} << 20;

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};

class Copier {
public:
    Copier(ByteReader& source, std::int64_t offset, ByteWriter& target,
           const CopyProgress& progress, const struct stat& info)
        : source_(source),
          offset_(offset),
          target_(target),
          progress_(progress),
          sourceLength_(info.st_size),
          block_(info.st_blksize > 0 ? info.st_blksize : 4096) {}

    // Copies the source's bytes [from, to) to the same places less the offset.
    void CopySegment(std::int64_t from, std::int64_t to) {
        if (to - from > kChunk) {
            TryClone(from, to);
        }
        if (from < to && (to - from > kChunk || !TryKernelCopy(from, to))) {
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
            RaiseErrno(errno);
        }
        from += length;
        Advance(length);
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
                RaiseErrno(errno);
            }
            if (copied == 0) {
                Raise(err::PastEndOfFile);
            }
            from += copied;
            Advance(copied);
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

void CopyBytes(ByteReader& source, std::int64_t offset, std::int64_t count, ByteWriter& target,
               const CopyProgress& progress) {
    if (offset < 0 || count < 0) {
        Raise(err::InvalidArgument);
    }
    struct stat info {};
    if (::fstat(source.Descriptor(), &info) != 0) {
        RaiseErrno(errno);
    }
    const std::int64_t end = offset + count;
    if (info.st_size < end) {
        Raise(err::PastEndOfFile);
    }

    Copier copier(source, offset, target, progress, info);
    // A file with as many blocks as bytes has no holes: spare the two seeks.
    const bool mayHaveHoles = info.st_blocks * 512 < info.st_size;
    if (!mayHaveHoles) {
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
