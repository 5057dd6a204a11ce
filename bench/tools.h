#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fixtures.h"
#include "jobs.h"

namespace bench {

// How each tool is run on its fixture, and how its output is checked.

// A file to trim. Pelbo trims it under `name`; the other tools read `source`, a second hard
// link to the same content, so that they never see what Pelbo made of `name`.
struct Fixture {
    std::shared_ptr<ScratchFolder> folder;
    std::string name = "trim.bin";
    std::string source = "source.bin";
    std::int64_t size = 0;

    std::string Path(const std::string& file) const { return *folder / file; }
};

// How many pieces of data a sparse fixture holds.
inline constexpr int kSparsePieces = 10;

Fixture RandomFixture(const std::string& parent, const std::string& folderName, std::int64_t size);

// `size` bytes, holes but for kSparsePieces pieces of `pieceSize` spread over the first nine
// tenths; the last tenth is one trailing hole.
Fixture SparseFixture(const std::string& parent, const std::string& folderName, std::int64_t size,
                      std::int64_t pieceSize);

// The program trimming the fixture from the command line, as a script would run it; undone
// before each run.
Tool PelboCommandLine(const Fixture& fixture, std::int32_t skip, std::int32_t crop);

// The program's own trim in a process of its own, with large ranges copied through a 1 MiB
// buffer (pread/pwrite) in place of the pipe: the way the program copied before, and where a
// file system refuses splice.
Tool PelboLoopTrim(const Fixture& fixture, std::int32_t skip, std::int32_t crop);

// The program's window in a process of its own: the main window on the fixture's folder, the
// options set and the file selected with the mouse and keys, Start clicked, until the "Done!"
// dialog; with `progressAtOnce`, the progress window shown from the start.
Tool PelboWindow(const Fixture& fixture, std::int32_t skip, std::int32_t crop, bool progressAtOnce);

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

// `files` files of `bytes` each in a folder of their own, each with a second link that the
// peers read (sNNN.dat beside mNNN.dat), and a folder out/ for the peers' outputs.
struct ManyFiles {
    ManyFiles(const std::string& parent, int files, std::int64_t bytes);

    ScratchFolder folder;
    int count;
    std::int64_t size;
    std::vector<std::string> names;  // mNNN.dat, in list order
};

// The program from the command line over all the files, named at once.
Tool PelboCommandLineManyFiles(const std::shared_ptr<ManyFiles>& files, std::int32_t skip);

// dd bs=1M over the peers' links, one file after another.
Tool DdOneFileAfterAnother(const std::shared_ptr<ManyFiles>& files, std::int32_t skip);

// dd bs=1M over the peers' links, eight at once.
Tool DdEightAtOnce(const std::shared_ptr<ManyFiles>& files, std::int32_t skip);

}  // namespace bench
