// Times Pelbo's trim against the command-line tools a user would otherwise use, on fixtures
// made in a scratch folder, and prints one table (and writes it as CSV).

#include <QApplication>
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
#include "machine.h"
#include "support/dialogs.h"
#include "targets.h"

namespace {

struct Options {
    double scale = 1;
    int runs = 7;
    std::string folder = "bench-fixtures";
    std::string csv;
    std::string growth;
    std::set<std::string> only;
};

[[noreturn]] void Usage() {
    std::fprintf(
        stderr,
        "usage: pelbo_bench [--scale F] [--runs N] [--folder DIR] [--csv FILE]"
        " [--only JOB,...]\n"
        "  --scale F    sizes and counts times F (default 1: 1 GiB, 10000 files...)\n"
        "  --runs N     timed runs of each tool after its warm-up (default 7)\n"
        "  --folder DIR scratch folder for the fixtures; removed afterwards\n"
        "  --csv FILE   also write the table as CSV\n"
        "  --only JOBS  only the jobs whose keys start so: crop window nocrop small startup\n"
        "               sparse-crop sparse-nocrop tmpfs-crop tmpfs-nocrop xfs-crop xfs-nocrop\n"
        "               xfs-reflink-shared-crop xfs-reflink-shared-nocrop xfs-reflink-nocrop\n"
        "               btrfs-crop btrfs-nocrop btrfs-shared-nocrop\n");
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
        } else if (arg == "--folder") {
            options.folder = value();
        } else if (arg == "--csv") {
            options.csv = value();
        } else if (arg == "--growth") {
            options.growth = value();
        } else if (arg == "--only") {
            std::stringstream list(value());
            for (std::string key; std::getline(list, key, ',');) {
                options.only.insert(key);
            }
        } else {
            Usage();
        }
    }
    if (options.scale <= 0 || options.scale > 4 || options.runs < 1) {
        Usage();
    }
    // The jobs change the current folder.
    for (auto* path : {&options.csv, &options.growth}) {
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
        if (key.rfind(wanted, 0) == 0) {
            return true;
        }
    }
    return false;
}

int Run(const Options& options) {
    using namespace bench;
    std::filesystem::create_directories(options.folder);
    const std::string parent = std::filesystem::canonical(options.folder).string();
    const Sizes sizes(options.scale);

    testing_support::ScriptedDialogs dialogs;  // scripted to answer nothing
    WatchDialogs(dialogs);
    if (!options.growth.empty()) {
        std::printf("%s\n", DescribeMachine(parent).c_str());
        RunGrowth(parent, sizes, options.runs, options.growth);
        return 0;
    }

    std::vector<Result> results;
    std::vector<std::string> notes;
    auto makers = StandardJobs(parent, sizes, options.runs);
    for (auto& make : FileSystemJobs(parent, sizes)) {
        makers.push_back(std::move(make));
    }
    for (const auto& maker : makers) {
        if (!Chosen(options, maker.key)) {
            continue;
        }
        Job job = maker.make();
        for (auto& r : RunJob(job, options.runs)) {
            results.push_back(std::move(r));
        }
        notes.insert(notes.end(), job.notes.begin(), job.notes.end());
        // The jobs work in their own folders, which go with them.
        std::filesystem::current_path(parent);
    }

    std::printf("%s\n", DescribeMachine(parent).c_str());
    PrintTable(results);
    for (const auto& note : notes) {
        std::printf("- %s\n", note.c_str());
    }
    PrintTargets(results, sizes);
    if (!options.csv.empty()) {
        WriteCsv(results, options.csv);
    }
    return 0;
}

}  // namespace

// The offscreen platform warns about every window it cannot size as asked; nothing here
// depends on that.
void QuietOffscreenWarnings(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (!message.contains(QLatin1String("propagateSizeHints"))) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qInstallMessageHandler(QuietOffscreenWarnings);
    QApplication application(argc, argv);
    try {
        return Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pelbo_bench: %s\n", error.what());
        return 1;
    }
}
