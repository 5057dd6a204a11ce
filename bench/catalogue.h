#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "jobs.h"
#include "support/dialogs.h"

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

// Pelbo's ProcessFile on the fixture, undone before each run.
Tool PelboTrim(const Fixture& fixture, std::int32_t skip, std::int32_t crop);

// The same, with large ranges copied through a 1 MiB buffer (pread/pwrite) in place of the
// pipe: the way the program copied before, and where a file system refuses splice.
Tool PelboLoopTrim(const Fixture& fixture, std::int32_t skip, std::int32_t crop);

// memcpy of `count` bytes between two buffers of this process: what copying them costs at
// the least, with no file system, page cache or system call in the way.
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

// ProcessFile over `count` small files in a folder of their own, as the Start command does.
Tool PelboSmallFiles(const std::string& parent, int count, std::int64_t size);

// The program itself trimming the fixture from the command line, as a script would run it.
Tool PelboCommandLine(const Fixture& fixture, std::int32_t skip, std::int32_t crop);

// The program from the command line over `count` small files, named at once.
Tool PelboCommandLineSmallFiles(const std::string& parent, int count, std::int64_t size);

// The shell loop a user would write for the same small files.
Tool ShellLoop(const std::string& parent, int count, std::int64_t size);

// A job by its key, made (with its fixtures) only when it is about to run.
struct JobMaker {
    std::string key;
    std::function<Job()> make;
};

// The jobs of a full run.
std::vector<JobMaker> StandardJobs(const std::string& parent, const Sizes& sizes, int runs);

// A size as the table shows it: "1 GiB", "512 MiB", "4 KiB".
std::string SizeText(std::int64_t bytes);

// The responder that answers the program's dialogs; the benchmark expects none.
void WatchDialogs(testing_support::ScriptedDialogs& dialogs);

// Throws when the program asked anything through a dialog since the last check, other than
// the one dialog announced with ExpectDialog (which the responder answers OK).
void RequireNoDialog();
void ExpectDialog(const std::string& title);

}  // namespace bench
