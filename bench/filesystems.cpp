#include "filesystems.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

#include "mounts.h"

namespace bench {

namespace {

struct JobShape {
    std::string key;  // after the file system's own: "xfs-reflink" + "-shared-crop"
    std::int32_t skip;
    bool crop;
};

// A job that runs nothing; `why` goes under the table once for the file system.
Job SkippedJob(const std::string& key, const FileSystemKind& kind, const std::string& why,
               bool& said) {
    Job job;
    job.key = key;
    job.name = kind.label + ": skipped";
    if (!said) {
        job.notes.push_back(kind.label + ": skipped, " + why);
        said = true;
    }
    return job;
}

// Pelbo both ways against dd, and against cp where blocks may be shared whole. On a file
// system that shares blocks, a note says how much of Pelbo's new file does, taken after the
// warm-up run.
Job FileSystemJob(const FileSystemKind& kind, const std::string& key, const Fixture& fixture,
                  std::int32_t skip, std::int32_t crop) {
    Job job;
    job.key = key;
    job.name = kind.label + ": " + SizeText(fixture.size) + ", skip " + std::to_string(skip) +
               (crop > 0 ? ", crop " + SizeText(crop) : ", no crop");
    auto shared = std::make_shared<std::int64_t>(0);
    job.tools.push_back(PelboCommandLine(fixture, skip, crop));
    if (kind.sharesBlocks) {
        auto checkCopy = job.tools.back().check;
        job.tools.back().check = [=] {
            checkCopy();
            *shared = SharedBytes(fixture.Path(fixture.name));
        };
    }
    job.tools.push_back(PelboLoopTrim(fixture, skip, crop));
    job.tools.push_back(DdTool(fixture, skip, crop));
    if (kind.sharesBlocks && crop == 0 && skip % 4096 == 0) {
        job.tools.push_back(CpTool(fixture, "cp (whole file, shares blocks)"));
    }
    if (kind.sharesBlocks) {
        const std::string name = job.name;
        job.after = [=](Job& self) {
            self.notes.push_back(name + ": " + std::to_string(*shared / MiB) +
                                 " MiB of Pelbo's new file share blocks with the backup");
        };
    }
    return job;
}

// The jobs of one file system, and with `many` the job of many files last. It is made, with
// its fixture, for the first of them and goes with the last.
void AddJobs(std::vector<JobMaker>& makers, const std::string& parent, const Sizes& sizes,
             const FileSystemKind& kind, const std::vector<JobShape>& shapes, bool many) {
    const std::string slug = Slug(kind.label);
    const std::string why = WhyNotPossible(kind);
    auto said = std::make_shared<bool>(false);
    if (!why.empty()) {
        makers.push_back({slug, [=] { return SkippedJob(slug, kind, why, *said); }});
        return;
    }
    auto mount = std::make_shared<std::shared_ptr<ScratchMount>>();
    auto fixture = std::make_shared<Fixture>();
    auto failure = std::make_shared<std::string>();
    auto ready = [=] {
        if (!*mount && failure->empty()) {
            try {
                // Room for the source, Pelbo's new file and two outputs, and a little more
                // (XFS needs 300 MB at least); the many files and their two copies come
                // after the large file has gone.
                const std::int64_t manyBytes = sizes.manyFiles * sizes.manySize;
                *mount = std::make_shared<ScratchMount>(
                    parent, kind, std::max({512 * MiB, 5 * sizes.big, 4 * manyBytes + 256 * MiB}));
                *fixture = RandomFixture((*mount)->Point(), "big", sizes.big);
            } catch (const std::exception& error) {
                *failure = std::string("the mount failed: ") + error.what();
            }
        }
        return failure->empty();
    };
    const auto crop = static_cast<std::int32_t>(sizes.crop);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const JobShape shape = shapes[i];
        const bool last = i + 1 == shapes.size() && !many;
        const std::string key = slug + shape.key;
        makers.push_back({key, [=] {
                              if (!ready()) {
                                  return SkippedJob(key, kind, *failure, *said);
                              }
                              Job job = FileSystemJob(kind, key, *fixture, shape.skip,
                                                      shape.crop ? crop : 0);
                              if (last) {
                                  auto notes = job.after;
                                  job.after = [=](Job& self) {
                                      if (notes) {
                                          notes(self);
                                      }
                                      *fixture = Fixture{};
                                      mount->reset();
                                  };
                              }
                              return job;
                          }});
    }
    if (!many) {
        return;
    }
    const std::string key = slug + "-many";
    makers.push_back({key, [=] {
                          if (!ready()) {
                              return SkippedJob(key, kind, *failure, *said);
                          }
                          *fixture = Fixture{};
                          Job job =
                              ManyFilesJob(kind.label,
                                           std::make_shared<ManyFiles>(
                                               (*mount)->Point(), sizes.manyFiles, sizes.manySize),
                                           1000);
                          job.after = [=](Job& self) {
                              self.tools.clear();  // the files go, then the mount
                              mount->reset();
                          };
                          return job;
                      }});
}

}  // namespace

std::int64_t SharedBytes(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    if (fd < 0) {
        throw std::runtime_error("cannot open " + name);
    }
    constexpr unsigned kExtents = 256;
    std::vector<char> storage(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(storage.data());
    std::int64_t shared = 0;
    std::uint64_t start = 0;
    for (;;) {
        *map = fiemap{};
        map->fm_start = start;
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_flags = FIEMAP_FLAG_SYNC;
        map->fm_extent_count = kExtents;
        if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0) {
            ::close(fd);
            throw std::runtime_error("cannot map the extents of " + name);
        }
        bool last = map->fm_mapped_extents == 0;
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            if ((extent.fe_flags & FIEMAP_EXTENT_SHARED) != 0) {
                shared += static_cast<std::int64_t>(extent.fe_length);
            }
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

std::vector<JobMaker> FileSystemJobs(const std::string& parent, const Sizes& sizes) {
    // A skip of 1000 moves every byte off the block grid, so nothing can be shared; a skip
    // of 4096 lets a file system that shares blocks do so.
    const std::vector<JobShape> copied = {{"-crop", 1000, true}, {"-nocrop", 1000, false}};
    std::vector<JobMaker> makers;
    AddJobs(makers, parent, sizes, Tmpfs(), copied, true);
    AddJobs(makers, parent, sizes, Xfs(false), copied, true);
    AddJobs(
        makers, parent, sizes, Xfs(true),
        {{"-shared-crop", 4096, true}, {"-shared-nocrop", 4096, false}, {"-nocrop", 1000, false}},
        false);
    AddJobs(makers, parent, sizes, Btrfs(),
            {{"-crop", 1000, true}, {"-nocrop", 1000, false}, {"-shared-nocrop", 4096, false}},
            true);
    return makers;
}

}  // namespace bench
