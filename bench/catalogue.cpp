#include "catalogue.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "file_list_job.h"
#include "trim/trim.h"

namespace bench {

namespace {

std::int64_t Scaled(std::int64_t full, double factor, std::int64_t least) {
    const auto scaled = static_cast<std::int64_t>(std::llround(static_cast<double>(full) * factor));
    return std::max(least, scaled / 4096 * 4096);
}

std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string LogLine(const std::string& name) {
    return name + "\t\t\tFile processed succesfully.\r\n";
}

// The bytes a trim with these values keeps of `size`.
std::int64_t Kept(std::int64_t size, std::int32_t skip, std::int32_t crop) {
    const std::int64_t rest = size - skip;
    return crop > 0 && crop <= rest ? crop : rest;
}

Tool CommandTool(const std::string& name, const Fixture& fixture, const std::string& output,
                 const std::string& command, std::function<void()> check) {
    Tool tool;
    tool.name = name;
    tool.prepare = [=] { RemoveIfPresent(fixture.Path(output)); };
    tool.run = [=] { return MeasureCommand(command, fixture.folder->Path()); };
    tool.check = std::move(check);
    return tool;
}

// `count` small files in a folder of their own, with a way to put them back after a trim.
struct SmallFiles {
    SmallFiles(const std::string& parent, const std::string& name, int count, std::int64_t bytes)
        : folder(parent, name), names(WriteSmallFiles(folder.Path(), count, bytes)), size(bytes) {}

    void Restore(const std::string& log) {
        for (const auto& name : names) {
            RestoreFromBackup(folder / name);
        }
        RemoveIfPresent(folder / log);
    }

    // Every file trimmed by 10 bytes and one line for each in the log, in order.
    void Check(const std::string& log) {
        std::string expected;
        for (const auto& name : names) {
            CheckCopy(folder / (name + ".bak"), 10, size - 10, folder / name);
            expected += LogLine(name);
        }
        if (ReadAll(folder / log) != expected) {
            throw std::runtime_error(folder / log + " does not hold one line for each file");
        }
    }

    ScratchFolder folder;
    std::vector<std::string> names;
    std::int64_t size;
};

std::vector<std::pair<std::int64_t, std::int64_t>> SparsePieces(const Sizes& sizes) {
    // Ten pieces of data spread over the file; the last tenth is one trailing hole.
    std::vector<std::pair<std::int64_t, std::int64_t>> pieces;
    const std::int64_t stride = sizes.sparse / 10 / 4096 * 4096;
    for (int i = 0; i < 10; ++i) {
        pieces.emplace_back(i * stride, sizes.sparsePiece);
    }
    return pieces;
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
        const std::int64_t slack = static_cast<std::int64_t>(SparsePieces(Sizes(1)).size()) * 4096;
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

Fixture RandomFixture(const std::string& parent, const std::string& folderName, std::int64_t size) {
    Fixture fixture;
    fixture.folder = std::make_shared<ScratchFolder>(parent, folderName);
    fixture.size = size;
    WriteRandomFile(fixture.Path(fixture.name), size, 1);
    std::filesystem::create_hard_link(fixture.Path(fixture.name), fixture.Path(fixture.source));
    return fixture;
}

Fixture SparseFixture(const std::string& parent, const std::string& folderName,
                      const Sizes& sizes) {
    Fixture fixture;
    fixture.folder = std::make_shared<ScratchFolder>(parent, folderName);
    fixture.size = sizes.sparse;
    WriteSparseFile(fixture.Path(fixture.name), sizes.sparse, SparsePieces(sizes));
    std::filesystem::create_hard_link(fixture.Path(fixture.name), fixture.Path(fixture.source));
    return fixture;
}

// A trim of the fixture by a command, undone before each run and checked against the source.
Tool TrimCommand(const std::string& name, const Fixture& fixture, std::int32_t skip,
                 std::int32_t crop, const std::string& command) {
    Tool tool;
    tool.name = name;
    tool.reference = false;
    tool.prepare = [=] {
        RestoreFromBackup(fixture.Path(fixture.name));
        RemoveIfPresent(fixture.Path(Code::LogFileName));
    };
    tool.run = [=] { return MeasureCommand(command, fixture.folder->Path()); };
    tool.check = [=] {
        CheckCopy(fixture.Path(fixture.source), skip, Kept(fixture.size, skip, crop),
                  fixture.Path(fixture.name));
        if (ReadAll(fixture.Path(Code::LogFileName)) != LogLine(fixture.name)) {
            throw std::runtime_error("the log does not hold the line for " + fixture.name);
        }
    };
    return tool;
}

Tool PelboCommandLine(const Fixture& fixture, std::int32_t skip, std::int32_t crop) {
    std::string command = std::string(PELBO_PROGRAM) + " --quiet --skip " + std::to_string(skip);
    if (crop > 0) {
        command += " --crop " + std::to_string(crop);
    }
    return TrimCommand("Pelbo command line", fixture, skip, crop, command + " " + fixture.name);
}

Tool PelboLoopTrim(const Fixture& fixture, std::int32_t skip, std::int32_t crop) {
    return TrimCommand("Pelbo's trim, 1 MiB read/write loop", fixture, skip, crop,
                       std::string(PELBO_BENCH_RUNNER) + " loop " + std::to_string(skip) + " " +
                           std::to_string(crop) + " " + fixture.name);
}

Tool PelboWindow(const Fixture& fixture, std::int32_t skip, std::int32_t crop,
                 bool progressAtOnce) {
    return TrimCommand(progressAtOnce ? "Pelbo window, progress window from the start"
                                      : "Pelbo window: start, options, select, Start, Done",
                       fixture, skip, crop,
                       std::string(PELBO_BENCH_WINDOW) + " " + fixture.folder->Path() + " " +
                           fixture.name + " " + std::to_string(skip) + " " + std::to_string(crop) +
                           (progressAtOnce ? " progress-at-once" : ""));
}

Tool MemoryCopy(std::int64_t count) {
    Tool tool;
    tool.name = "memory copy (memcpy, the physical limit)";
    tool.reference = false;
    tool.run = [count] {
        return MeasureCommand(std::string(PELBO_BENCH_RUNNER) + " memcpy " + std::to_string(count),
                              "/");
    };
    tool.check = [] {};
    return tool;
}

Tool DdTool(const Fixture& fixture, std::int32_t skip, std::int32_t crop,
            const std::string& extra) {
    const std::string output = extra.empty() ? "dd.out" : "dd-sparse.out";
    std::string command = "dd if=" + fixture.source + " of=" + output + " bs=1M status=none";
    if (crop > 0) {
        command += " iflag=skip_bytes,count_bytes skip=" + std::to_string(skip) +
                   " count=" + std::to_string(crop);
    } else {
        command += " iflag=skip_bytes skip=" + std::to_string(skip);
    }
    return CommandTool("dd bs=1M" + extra, fixture, output, command + extra, [=] {
        CheckCopy(fixture.Path(fixture.source), skip, Kept(fixture.size, skip, crop),
                  fixture.Path(output));
    });
}

Tool TailTool(const Fixture& fixture, std::int32_t skip, std::int32_t crop) {
    std::string command = "tail -c +" + std::to_string(skip + 1) + " " + fixture.source;
    if (crop > 0) {
        command += " | head -c " + std::to_string(crop);
    }
    return CommandTool(crop > 0 ? "tail | head" : "tail", fixture, "tail.out",
                       command + " > tail.out", [=] {
                           CheckCopy(fixture.Path(fixture.source), skip,
                                     Kept(fixture.size, skip, crop), fixture.Path("tail.out"));
                       });
}

Tool CpTool(const Fixture& fixture, const std::string& label) {
    return CommandTool(label, fixture, "cp.out", "cp " + fixture.source + " cp.out", [=] {
        CheckCopy(fixture.Path(fixture.source), 0, fixture.size, fixture.Path("cp.out"));
    });
}

Tool WriteOnlyFloor(const Fixture& fixture, std::int64_t count) {
    return CommandTool("write-only floor (dd from /dev/zero)", fixture, "zero.out",
                       "dd if=/dev/zero of=zero.out bs=1M iflag=count_bytes status=none count=" +
                           std::to_string(count),
                       [=] {
                           if (static_cast<std::int64_t>(
                                   std::filesystem::file_size(fixture.Path("zero.out"))) != count) {
                               throw std::runtime_error("the floor wrote the wrong length");
                           }
                       });
}

Tool PelboCommandLineSmallFiles(const std::string& parent, int count, std::int64_t size) {
    auto files = std::make_shared<SmallFiles>(parent, "small-cli", count, size);
    Tool tool;
    tool.name = "Pelbo command line, all files named at once";
    tool.reference = false;
    tool.prepare = [files] { files->Restore(Code::LogFileName); };
    tool.run = [files] {
        return MeasureCommand(std::string(PELBO_PROGRAM) + " --quiet --skip 10 -- f*.dat",
                              files->folder.Path());
    };
    tool.check = [files] { files->Check(Code::LogFileName); };
    return tool;
}

Tool ShellLoop(const std::string& parent, int count, std::int64_t size) {
    auto files = std::make_shared<SmallFiles>(parent, "small-shell", count, size);
    Tool tool;
    tool.name = "sh loop: mv, tail, echo >> log";
    tool.prepare = [files] { files->Restore("shell.log"); };
    tool.run = [files] {
        return MeasureCommand(
            "for f in f*.dat; do mv \"$f\" \"$f.bak\" && tail -c +11 \"$f.bak\" > \"$f\" && "
            "printf '%s\\t\\t\\tFile processed succesfully.\\r\\n' \"$f\" >> shell.log; done",
            files->folder.Path());
    };
    tool.check = [files] { files->Check("shell.log"); };
    return tool;
}

Job WindowJob(const Fixture& big, std::int32_t skip, std::int32_t crop) {
    Job job;
    job.key = "window";
    job.name = SizeText(big.size) + ", skip 1000, crop " + SizeText(crop) + ", window";
    Tool bare = PelboCommandLine(big, skip, crop);
    bare.reference = true;
    job.tools.push_back(std::move(bare));
    job.tools.push_back(PelboWindow(big, skip, crop, false));
    job.tools.push_back(PelboWindow(big, skip, crop, true));
    return job;
}

namespace {

// The second link of mNNN.dat, which the peers read: sNNN.dat.
std::string PeersName(std::string name) {
    name[0] = 's';
    return name;
}

}  // namespace

ManyFiles::ManyFiles(const std::string& parent, const Sizes& sizes)
    : folder(parent, "many"), count(sizes.manyFiles), size(sizes.manySize) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "m%03d.dat", i);
        names.push_back(name);
        WriteRandomFile(folder / name, size, static_cast<std::uint64_t>(100 + i));
        // The peers read a second link to the same content, which Pelbo's trim leaves alone.
        std::filesystem::create_hard_link(folder / name, folder / PeersName(name));
    }
    std::filesystem::create_directory(folder / "out");
}

Job ManyFilesJob(const std::string& label, const std::shared_ptr<ManyFiles>& files,
                 std::int32_t skip) {
    Job job = NewJob(label.empty() ? "many" : Slug(label) + "-many",
                     (label.empty() ? "" : label + ": ") + std::to_string(files->count) +
                         " files of " + SizeText(files->size) + ", skip " + std::to_string(skip));
    const auto kept = files->size - skip;
    auto checkAll = [files, skip, kept](bool peers, const std::string& into) {
        for (const auto& name : files->names) {
            CheckCopy(files->folder / PeersName(name), skip, kept,
                      files->folder.Path() + "/" + into + (peers ? PeersName(name) : name));
        }
    };

    Tool pelbo;
    pelbo.name = "Pelbo command line, all files named at once";
    pelbo.reference = false;
    pelbo.prepare = [files] {
        for (const auto& name : files->names) {
            RestoreFromBackup(files->folder / name);
        }
        RemoveIfPresent(files->folder / Code::LogFileName);
    };
    pelbo.run = [files, skip] {
        return MeasureCommand(
            std::string(PELBO_PROGRAM) + " --quiet --skip " + std::to_string(skip) + " -- m*.dat",
            files->folder.Path());
    };
    pelbo.check = [checkAll] { checkAll(false, ""); };
    job.tools.push_back(std::move(pelbo));

    const std::string dd = " bs=1M iflag=skip_bytes skip=" + std::to_string(skip) + " status=none";
    auto peer = [&](const std::string& name, const std::string& command) {
        Tool tool;
        tool.name = name;
        tool.prepare = [files] {
            for (const auto& file : files->names) {
                RemoveIfPresent(files->folder.Path() + "/out/" + PeersName(file));
            }
        };
        tool.run = [files, command] { return MeasureCommand(command, files->folder.Path()); };
        tool.check = [checkAll] { checkAll(true, "out/"); };
        job.tools.push_back(std::move(tool));
    };
    peer("dd bs=1M, one file after another",
         "for f in s*.dat; do dd if=\"$f\" of=\"out/$f\"" + dd + " || exit 1; done");
    peer("dd bs=1M, 8 at once (xargs -P 8)", "ls s*.dat | xargs -P 8 -I{} dd if={} of=out/{}" + dd);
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
            *sparseHeld = SparseFixture(parent, "sparse", sizes);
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
                          auto files = std::make_shared<ManyFiles>(parent, sizes);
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
