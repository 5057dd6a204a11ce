/*
 * Builds the benchmark jobs that run on an XFS file system able to share blocks between files, and
 * counts how much of a file is shared. ReflinkJobs first asks WhyNotPossible; where a loop mount
 * is ruled out, it returns one job that only carries a note. Otherwise its three makers share one
 * mount, one fixture and one failure text through pointers, and the first maker called fills them.
 * The makers belong in the listed order, because the last job's closing step takes the mount down.
 */
#include "reflink.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

namespace bench {

namespace {

// An XFS image mounted on a folder for as long as the object lives.
class LoopMount {
public:
    // An old image is removed first because truncate would keep its contents, and the image needs
    // its size before mkfs.xfs can lay out a file system in it.
    LoopMount(const std::string& parent, std::int64_t size)
        : image_(parent + "/xfs.img"), point_(parent + "/xfs") {
        RemoveIfPresent(image_);
        std::filesystem::create_directories(point_);
        RunCommand("truncate -s " + std::to_string(size) + " " + image_);
        RunCommand("mkfs.xfs -q -f -m reflink=1 " + image_ + " 2>&1");
        RunCommand("mount -o loop " + image_ + " " + point_ + " 2>&1");
    }
    // The folder can be removed only once nothing is mounted on it. An exception in one step skips
    // the later ones and must not leave the destructor, where it would end the program.
    ~LoopMount() {
        try {
            // Trims left the current folder inside; a busy file system would not unmount.
            std::filesystem::current_path(std::filesystem::path(point_).parent_path());
            RunCommand("umount " + point_);
            std::filesystem::remove(point_);
            RemoveIfPresent(image_);
        } catch (const std::exception&) {
            // Left for the user to see; the run's result stands.
        }
    }
    // A copy would unmount the same folder a second time.
    LoopMount(const LoopMount&) = delete;
    LoopMount& operator=(const LoopMount&) = delete;

    const std::string& Point() const { return point_; }

private:
    std::string image_;
    std::string point_;
};

// Returns an empty text when a mount may be tried, else the first reason against it. The mount can
// still fail after these checks, so ReflinkJobs catches that too.
std::string WhyNotPossible() {
    if (::geteuid() != 0) {
        return "not root, so no loop mount";
    }
    if (::access("/sbin/mkfs.xfs", X_OK) != 0 && ::access("/usr/sbin/mkfs.xfs", X_OK) != 0) {
        return "mkfs.xfs is missing (Debian package xfsprogs)";
    }
    if (::access("/dev/loop-control", F_OK) != 0) {
        return "no loop devices";
    }
    return {};
}

// A job that runs nothing; `why` goes under the table (when not said already).
Job SkippedJob(const std::string& why, bool* said = nullptr) {
    // Without `said` the note is always added. Jobs that share one failure pass the same flag: the
    // first sets it, and the later ones leave the note out.
    Job job;
    job.key = "xfs";
    job.name = "XFS with shared blocks";
    if (said == nullptr || !*said) {
        job.notes.push_back("XFS with shared blocks: skipped, " + why);
    }
    if (said != nullptr) {
        *said = true;
    }
    return job;
}

// A job on the XFS fixture; the note says how much of Pelbo's new file shares its blocks
// with the backup, taken after the warm-up run.
Job XfsJob(const std::string& key, const Fixture& fixture, std::int32_t skip, std::int32_t crop) {
    Job job;
    job.key = key;
    job.name = "XFS reflink: " + SizeText(fixture.size) + ", skip " + std::to_string(skip) +
               (crop > 0 ? ", crop " + SizeText(crop) : ", no crop");
    // The check and the step after the job are separate closures, so the count lives where both
    // reach it. Each check overwrites it.
    auto shared = std::make_shared<std::int64_t>(0);
    job.tools.push_back(PelboTrim(fixture, skip, crop));
    auto checkCopy = job.tools.back().check;
    job.tools.back().check = [=] {
        checkCopy();
        *shared = SharedBytes(fixture.Path(fixture.name));
    };
    job.tools.push_back(DdTool(fixture, skip, crop));
    // cp copies from byte 0, so it is the peer only where the skip is whole 4096-byte blocks and
    // nothing is cropped. A skip of 1000 gets tail instead.
    if (crop > 0 || skip % 4096 != 0) {
        job.tools.push_back(TailTool(fixture, skip, crop));
    } else {
        job.tools.push_back(CpTool(fixture, "cp (whole file, shares blocks)"));
    }
    const std::string name = job.name;
    job.after = [=](Job& self) {
        self.notes.push_back(name + ": " + std::to_string(*shared / MiB) +
                             " MiB of Pelbo's new file share blocks with the backup");
    };
    return job;
}

}  // namespace

std::int64_t SharedBytes(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + name);
    }
    constexpr unsigned kExtents = 256;
    // The kernel writes its extent records directly behind the header, so one buffer holds both. A
    // file with more than 256 extents takes several rounds.
    std::vector<char> storage(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(storage.data());
    std::int64_t shared = 0;
    std::uint64_t start = 0;
    for (;;) {
        *map = fiemap{};
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        // Data still waiting to be written may have no blocks yet, so the file is flushed before
        // it is mapped.
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = kExtents;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            ::close(fd);
            throw std::runtime_error("cannot map the extents of " + name);
        }
        // An empty file has no extent to carry the last flag; without this test the loop would not
        // end.
        bool last = map->fm_mapped_extents == 0;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if ((extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0) {
                shared += static_cast<std::int64_t>(extent.fe_length);
            }
            // The next round begins where this extent ends: one at 1 MiB with a length of 2 MiB
            // moves the start to 3 MiB.
            start = extent.fe_logical + extent.fe_length;
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
        if (last) {
            break;
        }
    }
    ::close(fd);
    return shared;
}

std::vector<JobMaker> ReflinkJobs(const std::string& parent, const Sizes& sizes, int /*runs*/) {
    std::vector<JobMaker> makers;
    const std::string why = WhyNotPossible();
    if (!why.empty()) {
        makers.push_back({"xfs", [why] { return SkippedJob(why); }});
        return makers;
    }
    // The file system is made for the first of the jobs and goes with the last. It holds the
    // source and at most three outputs that share no blocks.
    auto mount = std::make_shared<std::shared_ptr<LoopMount>>();
    auto fixture = std::make_shared<Fixture>();
    auto failure = std::make_shared<std::string>();
    auto said = std::make_shared<bool>(false);
    auto ready = [=] {
        // Tried once: after a failure the text is set, and later jobs are skipped without another
        // attempt.
        if (!*mount && failure->empty()) {
            try {
                *mount = std::make_shared<LoopMount>(
                    parent, std::max<std::int64_t>(512 * MiB, 5 * sizes.big));
                *fixture = RandomFixture((*mount)->Point(), "big", sizes.big);
            } catch (const std::exception& error) {
                *failure = std::string("the loop mount failed: ") + error.what();
            }
        }
        return failure->empty();
    };
    const auto crop = static_cast<std::int32_t>(sizes.crop);
    makers.push_back({"xfs-crop", [=] {
                          return ready() ? XfsJob("xfs-crop", *fixture, 4096, crop)
                                         : SkippedJob(*failure, said.get());
                      }});
    makers.push_back({"xfs-nocrop", [=] {
                          return ready() ? XfsJob("xfs-nocrop", *fixture, 4096, 0)
                                         : SkippedJob(*failure, said.get());
                      }});
    makers.push_back({"xfs-unaligned", [=] {
                          if (!ready()) {
                              return SkippedJob(*failure, said.get());
                          }
                          Job job = XfsJob("xfs-unaligned", *fixture, 1000, 0);
                          auto notes = job.after;
                          job.after = [=](Job& self) {
                              notes(self);
                              *fixture = Fixture{};
                              // Resets the inner pointer, which the makers share and which alone
                              // owns the mount, so the unmount happens here.
                              mount->reset();
                          };
                          return job;
                      }});
    return makers;
}

}  // namespace bench
