/*
 * Makes the benchmark's fixtures and the rows that are measured on them. A row is a Tool made of
 * closures: one clears away or undoes the last run, one measures a command, and one compares the
 * result with the source. The closures hold the fixture by value or by shared pointer, so it
 * outlives the function that built the row. Pelbo's trim moves the file it works on to a backup,
 * so the large fixtures keep a second hard link from which the peers read and against which
 * results are checked.
 */
#include "tools.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/log_lines.h"
#include "trim/trim.h"
#include "trim/trim_steps.h"

namespace bench {

namespace {

// Binary mode keeps the log's line ends as they are. A file that cannot be opened reads as empty,
// so a missing log shows up as a mismatch in the caller.
std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string LogLine(const std::string& name) {
    return testing_support::LogLine(name, testing_support::kProcessed);
}

// The bytes the program's own rule keeps of `size`.
std::int64_t Kept(std::int64_t size, std::int32_t skip, std::int32_t crop) {
    // PlanTrim hands the length back through its last argument. Asking the program's own rule
    // keeps the expected length right where a crop reaches past the end of the file.
    std::int64_t count = 0;
    Code::PlanTrim(size, skip, crop, count);
    return count;
}

Tool CommandTool(const std::string& name, const Fixture& fixture, const std::string& output,
                 const std::string& command, std::function<void()> check) {
    Tool tool;
    tool.name = name;
    // With the old output gone, a command that writes nothing cannot pass the check on the file of
    // an earlier run.
    tool.prepare = [=] { RemoveIfPresent(fixture.Path(output)); };
    tool.run = [=] { return MeasureCommand(command, fixture.folder->Path()); };
    tool.check = std::move(check);
    return tool;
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
        // The whole log is compared, so a second line fails as well as a missing one. That is why
        // the log is removed before the run.
        if (ReadAll(fixture.Path(Code::LogFileName)) != LogLine(fixture.name)) {
            throw std::runtime_error("the log does not hold the line for " + fixture.name);
        }
    };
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
            // The 10 bytes must agree with `--skip 10` in PelboCommandLineSmallFiles and `tail -c
            // +11` in ShellLoop. The source is the backup here, since these files have no second
            // link.
            CheckCopy(folder / (name + ".bak"), 10, size - 10, folder / name);
            expected += LogLine(name);
        }
        if (ReadAll(folder / log) != expected) {
            throw std::runtime_error(folder / log + " does not hold one line for each file");
        }
    }

    // The folder must be declared before the names: members are initialised in this order, and
    // writing the files needs the folder's path.
    ScratchFolder folder;
    std::vector<std::string> names;
    std::int64_t size;
};

// The second link of mNNN.dat, which the peers read: sNNN.dat.
std::string PeersName(std::string name) {
    // Changes its own copy of the name, so m007.dat gives s007.dat. The different first letter
    // also keeps the patterns m*.dat and s*.dat apart.
    name[0] = 's';
    return name;
}

// Throws unless each file (or, for the peers, its copy in out/) holds what a trim by `skip`
// leaves of it.
void CheckManyFiles(const ManyFiles& files, std::int32_t skip, bool peers) {
    // The source is the peers' link in both cases, because after Pelbo's trim the m name holds the
    // shortened file.
    for (const auto& name : files.names) {
        CheckCopy(files.folder / PeersName(name), skip, Kept(files.size, skip, 0),
                  peers ? files.folder / ("out/" + PeersName(name)) : files.folder / name);
    }
}

Tool ManyFilesPeer(const std::shared_ptr<ManyFiles>& files, std::int32_t skip,
                   const std::string& name, const std::string& command) {
    Tool tool;
    tool.name = name;
    // Only the copies in out/ are removed; the s links are the peers' input and must stay.
    tool.prepare = [files] {
        for (const auto& file : files->names) {
            RemoveIfPresent(files->folder.Path() + "/out/" + PeersName(file));
        }
    };
    tool.run = [files, command] { return MeasureCommand(command, files->folder.Path()); };
    tool.check = [files, skip] { CheckManyFiles(*files, skip, true); };
    return tool;
}

std::string DdOperands(std::int32_t skip) {
    // Without skip_bytes, dd would count the skip in blocks of 1 MiB: skip=10 would pass over 10
    // MiB instead of 10 bytes.
    return " bs=1M iflag=skip_bytes skip=" + std::to_string(skip) + " status=none";
}

}  // namespace

Fixture RandomFixture(const std::string& parent, const std::string& folderName, std::int64_t size) {
    Fixture fixture;
    fixture.folder = std::make_shared<ScratchFolder>(parent, folderName);
    fixture.size = size;
    WriteRandomFile(fixture.Path(fixture.name), size, 1);
    // The link costs no second copy of the data. It keeps the old content reachable when the trim
    // moves the other name away and writes a new file.
    std::filesystem::create_hard_link(fixture.Path(fixture.name), fixture.Path(fixture.source));
    return fixture;
}

Fixture SparseFixture(const std::string& parent, const std::string& folderName, std::int64_t size,
                      std::int64_t pieceSize) {
    std::vector<std::pair<std::int64_t, std::int64_t>> pieces;
    // Rounds the distance between pieces down to whole 4096-byte blocks: 10000 becomes 8192. A
    // size below kSparsePieces times 4096 would give 0 and put every piece at the start.
    const std::int64_t stride = size / kSparsePieces / 4096 * 4096;
    for (int i = 0; i < kSparsePieces; ++i) {
        pieces.emplace_back(i * stride, pieceSize);
    }
    Fixture fixture;
    fixture.folder = std::make_shared<ScratchFolder>(parent, folderName);
    fixture.size = size;
    WriteSparseFile(fixture.Path(fixture.name), size, pieces);
    std::filesystem::create_hard_link(fixture.Path(fixture.name), fixture.Path(fixture.source));
    return fixture;
}

Tool PelboCommandLine(const Fixture& fixture, std::int32_t skip, std::int32_t crop) {
    std::string command = std::string(PELBO_PROGRAM) + " --quiet --skip " + std::to_string(skip);
    if (crop > 0) {
        command += " --crop " + std::to_string(crop);
    }
    // PrintTargets looks rows up by their names, this one by the exact text. A renamed row loses
    // its targets without any message.
    return TrimCommand("Pelbo command line", fixture, skip, crop, command + " " + fixture.name);
}

Tool PelboLoopTrim(const Fixture& fixture, std::int32_t skip, std::int32_t crop) {
    return TrimCommand("Pelbo's trim, 1 MiB read/write loop", fixture, skip, crop,
                       std::string(PELBO_BENCH_RUNNER) + " loop " + std::to_string(skip) + " " +
                           std::to_string(crop) + " " + fixture.name);
}

Tool PelboWindow(const Fixture& fixture, std::int32_t skip, std::int32_t crop,
                 bool progressAtOnce) {
    // The second name is the one PrintTargets compares with the command line. Both begin with
    // "Pelbo window", which is how its memory figure finds them.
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
    // No file is involved, so the folder does not matter and the check has nothing to compare.
    tool.run = [count] {
        return MeasureCommand(std::string(PELBO_BENCH_RUNNER) + " memcpy " + std::to_string(count),
                              "/");
    };
    tool.check = [] {};
    return tool;
}

Tool DdTool(const Fixture& fixture, std::int32_t skip, std::int32_t crop,
            const std::string& extra) {
    // The row with extra operands writes to a file of its own, so that it and the plain row can
    // stand in one job. The extra text goes into the label too and must bring its own leading
    // space.
    const std::string output = extra.empty() ? "dd.out" : "dd-sparse.out";
    std::string command = "dd if=" + fixture.source + " of=" + output + " bs=1M status=none";
    if (crop > 0) {
        // Both flags are needed for byte figures: skip_bytes covers the skip and count_bytes the
        // count, which would otherwise be numbers of 1 MiB blocks.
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
    // tail counts bytes from 1, so a skip of 1000 becomes +1001, which starts at offset 1000.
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
        // cp cannot skip, so its output is checked from offset 0 over the full size and not
        // against what a trim keeps.
        CheckCopy(fixture.Path(fixture.source), 0, fixture.size, fixture.Path("cp.out"));
    });
}

Tool WriteOnlyFloor(const Fixture& fixture, std::int64_t count) {
    return CommandTool("write-only floor (dd from /dev/zero)", fixture, "zero.out",
                       "dd if=/dev/zero of=zero.out bs=1M iflag=count_bytes status=none count=" +
                           std::to_string(count),
                       [=] {
                           // Only the length is checked, as the content is zeros and not the
                           // fixture's. The cast avoids comparing signed with unsigned.
                           if (static_cast<std::int64_t>(
                                   std::filesystem::file_size(fixture.Path("zero.out"))) != count) {
                               throw std::runtime_error("the floor wrote the wrong length");
                           }
                       });
}

Tool PelboCommandLineSmallFiles(const std::string& parent, int count, std::int64_t size) {
    // This row and ShellLoop each trim files in a folder of their own, so neither finds the
    // other's backups or log.
    auto files = std::make_shared<SmallFiles>(parent, "small-cli", count, size);
    Tool tool;
    tool.name = "Pelbo command line, all files named at once";
    tool.reference = false;
    tool.prepare = [files] { files->Restore(Code::LogFileName); };
    // The shell expands the pattern, which does not match the .bak files beside the originals. The
    // `--` ends the options.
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
    // Each file is moved first, so that tail reads the backup and writes a new file under the old
    // name. The && chain leaves out the log line when a step fails, and the check then misses it.
    tool.run = [files] {
        // The loop writes the program's own log line, so that both are checked alike.
        return MeasureCommand(
            "for f in f*.dat; do mv \"$f\" \"$f.bak\" && tail -c +11 \"$f.bak\" > \"$f\" && "
            "printf '%s\\t\\t\\t" +
                std::string(testing_support::kProcessed) + "\\r\\n' \"$f\" >> shell.log; done",
            files->folder.Path());
    };
    tool.check = [files] { files->Check("shell.log"); };
    return tool;
}

ManyFiles::ManyFiles(const std::string& parent, int files, std::int64_t bytes)
    : folder(parent, "many"), count(files), size(bytes) {
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Three digits keep the shell's sorted order equal to the numeric order for up to 1000
        // files: m007.dat comes before m010.dat.
        std::snprintf(name, sizeof name, "m%03d.dat", i);
        names.push_back(name);
        WriteRandomFile(folder / name, size, static_cast<std::uint64_t>(100 + i));
        // The peers read a second link to the same content, which Pelbo's trim leaves alone.
        std::filesystem::create_hard_link(folder / name, folder / PeersName(name));
    }
    // dd does not create folders, so the peers need this one in place before their first run.
    std::filesystem::create_directory(folder / "out");
}

Tool PelboCommandLineManyFiles(const std::shared_ptr<ManyFiles>& files, std::int32_t skip) {
    Tool tool;
    tool.name = "Pelbo command line, all files named at once";
    tool.reference = false;
    tool.prepare = [files] {
        for (const auto& name : files->names) {
            RestoreFromBackup(files->folder / name);
        }
        RemoveIfPresent(files->folder / Code::LogFileName);
    };
    tool.run = [files, skip] {
        return MeasureCommand(
            std::string(PELBO_PROGRAM) + " --quiet --skip " + std::to_string(skip) + " -- m*.dat",
            files->folder.Path());
    };
    tool.check = [files, skip] { CheckManyFiles(*files, skip, false); };
    return tool;
}

Tool DdOneFileAfterAnother(const std::shared_ptr<ManyFiles>& files, std::int32_t skip) {
    // A loop's status is that of its last command, so `exit 1` is what reports a dd that fails on
    // an earlier file.
    return ManyFilesPeer(
        files, skip, "dd bs=1M, one file after another",
        "for f in s*.dat; do dd if=\"$f\" of=\"out/$f\"" + DdOperands(skip) + " || exit 1; done");
}

Tool DdEightAtOnce(const std::shared_ptr<ManyFiles>& files, std::int32_t skip) {
    // With -I, xargs starts one dd for each name and keeps up to eight running. It ends with an
    // error if a dd fails, and as the last command of the pipe it gives the status.
    return ManyFilesPeer(files, skip, "dd bs=1M, 8 at once (xargs -P 8)",
                         "ls s*.dat | xargs -P 8 -I{} dd if={} of=out/{}" + DdOperands(skip));
}

}  // namespace bench
