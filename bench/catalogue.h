#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jobs.h"
#include "tools.h"

namespace bench {

// Which jobs make a run, with their sizes and the tools each job sets side by side.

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

// The crop job through the program's window, in a process of its own, beside the command line
// on the same job, the reference.
Job WindowJob(const Fixture& big, std::int32_t skip, std::int32_t crop);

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
