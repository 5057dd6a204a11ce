#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "jobs.h"
#include "mounts.h"

namespace bench {

// Sizes of the jobs; `factor` 1 is the full size, smaller values make a quick run.
struct Sizes {
    explicit Sizes(double factor);

    double factor;
    std::int64_t big;          // the large random file (1 GiB)
    std::int64_t crop;         // the crop of the large file (512 MiB)
    int smallFiles;            // how many small files (10,000)
    std::int64_t smallSize;    // each 4 KiB
    std::int64_t sparse;       // the sparse file (5 GiB)
    std::int64_t sparsePiece;  // each of its ten pieces of data (1 MiB)
    int manyFiles;             // how many files of a middle size (100)
    std::int64_t manySize;     // each 16 MiB
    int listedFiles;           // how many files in the folder the file list shows (100,000)
};

// A file to trim. Pelbo trims it under `name`; the other tools read `source`, a second hard
// link to the same content, so that they never see what Pelbo made of `name`.
struct Fixture {
    std::shared_ptr<ScratchFolder> folder;
    std::string name = "trim.bin";
    std::string source = "source.bin";
    std::int64_t size = 0;

    std::string Path(const std::string& file) const { return *folder / file; }
};

Fixture RandomFixture(const std::string& parent, const std::string& folderName, std::int64_t size);
Fixture SparseFixture(const std::string& parent, const std::string& folderName, const Sizes& sizes);

// The program trimming the fixture from the command line, as a script would run it; undone
// before each run.
Tool PelboCommandLine(const Fixture& fixture, std::int32_t skip, std::int32_t crop);

// The program's own trim in a process of its own, with large ranges copied through a 1 MiB
// buffer (pread/pwrite) in place of the pipe: the way the program copied before, and where a
// file system refuses splice.
Tool PelboLoopTrim(const Fixture& fixture, std::int32_t skip, std::int32_t crop);

// The crop job through the program's window, in a process of its own: the main window on the
// fixture's folder, the options set and the file selected with the mouse and keys, Start
// clicked, until the "Done!" dialog. Beside it the command line on the same job, the reference.
Job WindowJob(const Fixture& big, std::int32_t skip, std::int32_t crop);

// memcpy of `count` bytes between two buffers of a process of its own: what copying them
// costs at the least, with no file system, page cache or system call in the way.
Tool MemoryCopy(std::int64_t count);

// dd bs=1M doing what Pelbo does; `extra` adds operands (conv=sparse).
Tool DdTool(const Fixture& fixture, std::int32_t skip, std::int32_t crop,
            const std::string& extra = "");

// tail -c +N, followed by head -c M with a crop.
Tool TailTool(const Fixture& fixture, std::int32_t skip, std::int32_t crop);

// cp of the whole file: the floor for copying that many bytes.
Tool CpTool(const Fixture& fixture, const std::string& label = "cp (whole file)");

// dd of `count` zero bytes into a new file: the least that creating that much data costs.
Tool WriteOnlyFloor(const Fixture& fixture, std::int64_t count);

// The program from the command line over `count` small files, named at once.
Tool PelboCommandLineSmallFiles(const std::string& parent, int count, std::int64_t size);

// The shell loop a user would write for the same small files.
Tool ShellLoop(const std::string& parent, int count, std::int64_t size);

// `count` files of a middle size in a folder of their own, each with a second link that the
// peers read (sNNN.dat beside mNNN.dat), and a folder out/ for the peers' outputs.
struct ManyFiles {
    ManyFiles(const std::string& parent, const Sizes& sizes);

    ScratchFolder folder;
    int count;
    std::int64_t size;
    std::vector<std::string> names;  // mNNN.dat, in list order
};

// The program over all the files named at once against dd one file after another and dd on
// eight at once; `label` names the file system, empty for the fixtures' own.
Job ManyFilesJob(const std::string& label, const std::shared_ptr<ManyFiles>& files,
                 std::int32_t skip);

// A job by its key, made (with its fixtures) only when it is about to run.
struct JobMaker {
    std::string key;
    std::function<Job()> make;
};

// The jobs of a full run.
std::vector<JobMaker> StandardJobs(const std::string& parent, const Sizes& sizes, int runs);

// A size as the table shows it: "1 GiB", "512 MiB", "4 KiB".
std::string SizeText(std::int64_t bytes);

}  // namespace bench
