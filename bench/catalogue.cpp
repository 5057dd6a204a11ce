#include "catalogue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "file_list_job.h"
#include "mounts.h"

namespace bench {

namespace {

std::int64_t Scaled(std::int64_t full, double factor, std::int64_t least) {
    const auto scaled = static_cast<std::int64_t>(std::llround(static_cast<double>(full) * factor));
    return std::max(least, scaled / 4096 * 4096);
}

Job NewJob(const std::string& key, const std::string& name) {
    Job job;
    job.key = key;
    job.name = name;
    return job;
}

Job CropJob(const Fixture& big, const Sizes& sizes) {
    const auto crop = static_cast<std::int32_t>(sizes.crop);
    Job job = NewJob("crop", SizeText(big.size) + ", skip 1000, crop " + SizeText(crop));
    job.tools.push_back(PelboCommandLine(big, 1000, crop));
    job.tools.push_back(PelboLoopTrim(big, 1000, crop));
    job.tools.push_back(DdTool(big, 1000, crop));
    job.tools.push_back(TailTool(big, 1000, crop));
    job.tools.push_back(WriteOnlyFloor(big, crop));
    job.tools.push_back(MemoryCopy(crop));
    return job;
}

Job NoCropJob(const Fixture& big) {
    Job job = NewJob("nocrop", SizeText(big.size) + ", skip 1000, no crop");
    job.tools.push_back(PelboCommandLine(big, 1000, 0));
    job.tools.push_back(PelboLoopTrim(big, 1000, 0));
    job.tools.push_back(DdTool(big, 1000, 0));
    job.tools.push_back(TailTool(big, 1000, 0));
    job.tools.push_back(CpTool(big));
    job.tools.push_back(WriteOnlyFloor(big, big.size - 1000));
    job.tools.push_back(MemoryCopy(big.size - 1000));
    return job;
}

Job SmallFilesJob(const std::string& parent, const Sizes& sizes, int runs) {
    Job job = NewJob("small", std::to_string(sizes.smallFiles) + " files of " +
                                  SizeText(sizes.smallSize) + ", skip 10");
    job.tools.push_back(PelboCommandLineSmallFiles(parent, sizes.smallFiles, sizes.smallSize));
    job.tools.push_back(ShellLoop(parent, sizes.smallFiles, sizes.smallSize));
    // Each file costs the loop two processes: three runs tell enough.
    job.tools.back().runs = std::min(runs, 3);
    return job;
}

// What starting the program costs: one tiny file, trimmed from the command line, beside dd
// doing the same; both started through /bin/sh, as a script starts them.
Job StartUpJob(const Fixture& tiny) {
    Job job = NewJob("startup", std::to_string(tiny.size) + "-byte file, skip 10, the start-up");
    job.tools.push_back(PelboCommandLine(tiny, 10, 0));
    job.tools.push_back(DdTool(tiny, 10, 0));
    for (auto& tool : job.tools) {
        tool.runs = 30;
    }
    return job;
}

Job SparseCropJob(const Fixture& sparse) {
    Job job = NewJob("sparse-crop", SizeText(sparse.size) + " sparse, skip 100, crop 1000");
    job.tools.push_back(PelboCommandLine(sparse, 100, 1000));
    job.tools.push_back(DdTool(sparse, 100, 1000));
    job.tools.push_back(TailTool(sparse, 100, 1000));
    return job;
}

Job SparseWholeJob(const Fixture& sparse, int runs) {
    Job job = NewJob("sparse-nocrop", SizeText(sparse.size) + " sparse, skip 100, no crop");
    // The disk space of Pelbo's new file, taken while it exists: after the warm-up.
    auto pelboDisk = std::make_shared<std::int64_t>(0);
    job.tools.push_back(PelboCommandLine(sparse, 100, 0));
    auto checkCopy = job.tools.back().check;
    job.tools.back().check = [=] {
        checkCopy();
        *pelboDisk = DiskBytes(sparse.Path(sparse.name));
    };
    job.tools.push_back(DdTool(sparse, 100, 0));
    job.tools.push_back(DdTool(sparse, 100, 0, " conv=sparse"));
    job.tools.push_back(TailTool(sparse, 100, 0));
    // The tools that write every zero take seconds a run: three runs tell enough.
    for (auto& tool : job.tools) {
        if (tool.name.rfind("dd", 0) == 0 || tool.name.rfind("tail", 0) == 0) {
            tool.runs = std::min(runs, 3);
        }
    }
    job.tools.push_back(CpTool(sparse, "cp (whole file, keeps holes)"));

    job.after = [sparse, pelboDisk](Job& self) {
        const std::int64_t sourceDisk = DiskBytes(sparse.Path(sparse.source));
        // Each piece of data may spill into one more block of the new file, as the skip
        // moves it off the block boundaries.
        const std::int64_t slack = std::int64_t{kSparsePieces} * 4096;
        self.notes.push_back(std::string("sparse, no crop: Pelbo's new file ") +
                             (*pelboDisk <= sourceDisk + slack ? "keeps" : "does NOT keep") +
                             " the holes: " + std::to_string(*pelboDisk / KiB) +
                             " KiB on disk, the source " + std::to_string(sourceDisk / KiB) +
                             " KiB");
        std::string others = "sparse, no crop: on disk";
        for (const auto& [file, label] : {std::pair{"dd.out", "dd"},
                                          {"dd-sparse.out", "dd conv=sparse"},
                                          {"tail.out", "tail"},
                                          {"cp.out", "cp"}}) {
            others += std::string(", ") + label + " " +
                      std::to_string(DiskBytes(sparse.Path(file)) / KiB) + " KiB";
            RemoveIfPresent(sparse.Path(file));
        }
        self.notes.push_back(others);
    };
    return job;
}

}  // namespace

Sizes::Sizes(double f)
    : factor(f),
      big(Scaled(GiB, f, 64 * KiB)),
      crop(big / 2),
      smallFiles(std::max(10, static_cast<int>(std::lround(10000 * f)))),
      smallSize(4 * KiB),
      sparse(Scaled(5 * GiB, f, 640 * KiB)),
      sparsePiece(Scaled(MiB, f, 4 * KiB)),
      manyFiles(std::max(10, static_cast<int>(std::lround(100 * f)))),
      manySize(Scaled(16 * MiB, f, 64 * KiB)),
      listedFiles(std::max(10, static_cast<int>(std::lround(100000 * f)))) {}

std::string SizeText(std::int64_t bytes) {
    char text[32];
    if (bytes >= GiB && bytes % GiB == 0) {
        std::snprintf(text, sizeof text, "%lld GiB", static_cast<long long>(bytes / GiB));
    } else if (bytes >= MiB) {
        std::snprintf(text, sizeof text, "%lld MiB", static_cast<long long>(bytes / MiB));
    } else {
        std::snprintf(text, sizeof text, "%lld KiB", static_cast<long long>(bytes / KiB));
    }
    return text;
}

Job WindowJob(const Fixture& big, std::int32_t skip, std::int32_t crop) {
    Job job =
        NewJob("window", SizeText(big.size) + ", skip 1000, crop " + SizeText(crop) + ", window");
    Tool bare = PelboCommandLine(big, skip, crop);
    bare.reference = true;
    job.tools.push_back(std::move(bare));
    job.tools.push_back(PelboWindow(big, skip, crop, false));
    job.tools.push_back(PelboWindow(big, skip, crop, true));
    return job;
}

Job ManyFilesJob(const std::string& label, const std::shared_ptr<ManyFiles>& files,
                 std::int32_t skip) {
    Job job = NewJob(label.empty() ? "many" : Slug(label) + "-many",
                     (label.empty() ? "" : label + ": ") + std::to_string(files->count) +
                         " files of " + SizeText(files->size) + ", skip " + std::to_string(skip));
    job.tools.push_back(PelboCommandLineManyFiles(files, skip));
    job.tools.push_back(DdOneFileAfterAnother(files, skip));
    job.tools.push_back(DdEightAtOnce(files, skip));
    return job;
}

std::vector<JobMaker> StandardJobs(const std::string& parent, const Sizes& sizes, int runs) {
    // The large file is made once for the jobs that trim it, when the first of them is made,
    // and goes with the last; the sparse file likewise.
    auto bigHeld = std::make_shared<Fixture>();
    auto big = [=] {
        if (!bigHeld->folder) {
            *bigHeld = RandomFixture(parent, "big", sizes.big);
        }
        return *bigHeld;
    };
    auto sparseHeld = std::make_shared<Fixture>();
    auto sparse = [=] {
        if (!sparseHeld->folder) {
            *sparseHeld = SparseFixture(parent, "sparse", sizes.sparse, sizes.sparsePiece);
        }
        return *sparseHeld;
    };
    const auto crop = static_cast<std::int32_t>(sizes.crop);
    std::vector<JobMaker> makers;
    makers.push_back({"crop", [=] { return CropJob(big(), sizes); }});
    makers.push_back({"window", [=] { return WindowJob(big(), 1000, crop); }});
    makers.push_back({"nocrop", [=] {
                          Job job = NoCropJob(big());
                          *bigHeld = Fixture{};
                          return job;
                      }});
    makers.push_back({"many", [=] {
                          auto files =
                              std::make_shared<ManyFiles>(parent, sizes.manyFiles, sizes.manySize);
                          return ManyFilesJob("", files, 1000);
                      }});
    makers.push_back({"small", [=] { return SmallFilesJob(parent, sizes, runs); }});
    makers.push_back({"list", [=] { return FileListJob(parent, sizes.listedFiles); }});
    makers.push_back({"startup", [=] { return StartUpJob(RandomFixture(parent, "tiny", 100)); }});
    makers.push_back({"sparse-crop", [=] { return SparseCropJob(sparse()); }});
    makers.push_back({"sparse-nocrop", [=] {
                          Job job = SparseWholeJob(sparse(), runs);
                          *sparseHeld = Fixture{};
                          return job;
                      }});
    return makers;
}

}  // namespace bench
