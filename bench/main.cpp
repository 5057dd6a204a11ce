// Times Pelbo's trim against the command-line tools a user would otherwise use, on fixtures
// made in a scratch folder, and prints one table (and writes it as CSV). Every row is a whole
// process started through /bin/sh, timed from its start to its exit, once on the machine as it
// is and once beside a fixed load the benchmark makes itself.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "catalogue.h"
#include "filesystems.h"
#include "growth.h"
#include "jobs.h"
#include "load.h"
#include "machine.h"
#include "targets.h"

namespace {

// The choices from the command line, with their defaults. An empty `csv` means no file, an empty
// `only` means all jobs, and a non-empty `growth` replaces the job table with the growth run.
struct Options {
    double scale = 1;
    int runs = 5;
    bool busy = true;
    std::string folder = "bench-fixtures";
    std::string csv;
    std::string growth;
    std::set<std::string> only;
};

// Ends with 2, which tells a wrong command line from a failed run, where main returns 1.
[[noreturn]] void Usage() {
    std::fprintf(
        stderr,
        "usage: pelbo_bench [--scale F] [--runs N] [--quiet-only] [--folder DIR] [--csv FILE]"
        " [--only JOB,...]\n"
        "  --scale F    sizes and counts times F (default 1: 1 GiB, 10000 files...)\n"
        "  --runs N     timed runs of each tool after its warm-up, quiet and again busy\n"
        "               (default 5)\n"
        "  --quiet-only no busy column\n"
        "  --folder DIR scratch folder for the fixtures; removed afterwards\n"
        "  --csv FILE   also write the table as CSV\n"
        "  --only JOBS  only the jobs whose keys start so: crop window nocrop many small\n"
        "               list startup sparse-crop sparse-nocrop tmpfs-crop tmpfs-nocrop tmpfs-many\n"
        "               xfs-crop xfs-nocrop xfs-many xfs-reflink-shared-crop\n"
        "               xfs-reflink-shared-nocrop xfs-reflink-nocrop btrfs-crop btrfs-nocrop\n"
        "               btrfs-shared-nocrop btrfs-many\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the option and moves `i` onto it, so the loop goes on behind
        // it: for "--runs 3" at 1 and 2, the next option is read at 3. An option that stands last
        // without its value ends in Usage.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                Usage();
            }
            return argv[++i];
        };
        if (arg == "--scale") {
            options.scale = std::stod(value());
        } else if (arg == "--runs") {
            options.runs = std::stoi(value());
        } else if (arg == "--quiet-only") {
            options.busy = false;
        } else if (arg == "--folder") {
            options.folder = value();
        } else if (arg == "--csv") {
            options.csv = value();
        } else if (arg == "--growth") {
            options.growth = value();
        } else if (arg == "--only") {
            std::stringstream list(value());
            // Splits at the commas: "crop,small" becomes two entries, each matched as a prefix by
            // Chosen.
            for (std::string key; std::getline(list, key, ',');) {
                options.only.insert(key);
            }
        } else {
            Usage();
        }
    }
    // At least one run is needed: RunJob hands this number to the tools that have no count of
    // their own, and a median without samples is 0.
    if (options.scale <= 0 || options.scale > 4 || options.runs < 1) {
        Usage();
    }
    // The jobs change the current folder.
    for (auto* path : {&options.csv, &options.growth}) {
        // An empty path stays empty, because Run takes that to mean the output was not asked for.
        // The scratch folder is not in this list, as Run makes it absolute itself.
        if (!path->empty()) {
            *path = std::filesystem::absolute(*path).string();
        }
    }
    return options;
}

// Whether --only names the job, or the start of its key ("sparse", "xfs", "btrfs").
bool Chosen(const Options& options, const std::string& key) {
    if (options.only.empty()) {
        return true;
    }
    for (const auto& wanted : options.only) {
        // True only for a match at the very start of the key: "xfs" chooses "xfs-crop", but "crop"
        // does not choose "sparse-crop".
        if (key.rfind(wanted, 0) == 0) {
            return true;
        }
    }
    return false;
}

int Run(const Options& options) {
    using namespace bench;
    std::filesystem::create_directories(options.folder);
    // canonical fails on a path that does not exist, so the folder is created first. The absolute
    // result stays right when the jobs change the current folder.
    const std::string parent = std::filesystem::canonical(options.folder).string();
    const Sizes sizes(options.scale);

    // The growth run stands alone: it returns before any job is made, so there is no table, target
    // list or CSV, and --only and --quiet-only have no effect on it.
    if (!options.growth.empty()) {
        std::printf("%s\n", DescribeMachine(parent).c_str());
        RunGrowth(parent, sizes, options.runs, options.growth);
        return 0;
    }

    std::vector<Result> results;
    std::vector<std::string> notes;
    // These are makers, not jobs. A job is made only when its key is chosen, right before it runs,
    // and goes at the end of its turn in the loop, before the next one is made.
    auto makers = StandardJobs(parent, sizes, options.runs);
    for (auto& make : FileSystemJobs(parent, sizes)) {
        makers.push_back(std::move(make));
    }
    for (const auto& maker : makers) {
        if (!Chosen(options, maker.key)) {
            continue;
        }
        Job job = maker.make();
        for (auto& r : RunJob(job, options.runs, options.busy)) {
            results.push_back(std::move(r));
        }
        // Copied only after RunJob, because the job's `after` step may still add notes.
        notes.insert(notes.end(), job.notes.begin(), job.notes.end());
        // The jobs work in their own folders, which go with them.
        std::filesystem::current_path(parent);
    }

    std::printf("%s\n", DescribeMachine(parent).c_str());
    PrintTable(results);
    // The least values start far above a real load average and the most values at 0, so the first
    // row with samples replaces them.
    double quietLeast = 1e9, quietMost = 0, busyLeast = 1e9, busyMost = 0;
    for (const auto& r : results) {
        if (!r.quiet.samples.empty()) {
            quietLeast = std::min(quietLeast, r.quiet.leastLoad);
            quietMost = std::max(quietMost, r.quiet.mostLoad);
        }
        // A column without samples still holds a load of 0, which would pull the least value down
        // to 0.
        if (!r.busy.samples.empty()) {
            busyLeast = std::min(busyLeast, r.busy.leastLoad);
            busyMost = std::max(busyMost, r.busy.mostLoad);
        }
    }
    std::printf("- load average over the last minute: quiet %.1f to %.1f", quietLeast, quietMost);
    if (options.busy) {
        std::printf(", busy %.1f to %.1f (beside %s)", busyLeast, busyMost, BusyLoad::Describe());
    }
    std::printf("\n");
    for (const auto& note : notes) {
        std::printf("- %s\n", note.c_str());
    }
    PrintTargets(results, sizes);
    // The file comes last: if it cannot be written, WriteCsv throws and the program returns 1, but
    // the table and the targets have been printed by then.
    if (!options.csv.empty()) {
        WriteCsv(results, options.csv);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    // Catching here also makes sure the stack is unwound, so destructors such as that of the
    // BusyLoad in RunJob do their work before the program ends.
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pelbo_bench: %s\n", error.what());
        return 1;
    }
}
