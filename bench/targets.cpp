#include "targets.h"

#include <cstdio>
#include <set>
#include <string>

namespace bench {

namespace {

constexpr const char* kPelbo = "Pelbo command line";

const Result* Find(const std::vector<Result>& results, const std::string& jobKey,
                   const std::string& toolStart) {
    for (const auto& r : results) {
        if (r.jobKey == jobKey && r.tool.rfind(toolStart, 0) == 0) {
            return &r;
        }
    }
    return nullptr;
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A target judged in both columns: met only where each column with runs meets it.
// `figure` gives a column's measured value as text and whether it meets the target.
template <typename Figure>
void Report(const std::string& target, const Result& result, Figure figure) {
    std::string measured;
    bool met = true;
    for (const auto& [label, column] :
         {std::pair{"quiet", &result.quiet}, std::pair{"busy", &result.busy}}) {
        if (column->samples.empty()) {
            continue;
        }
        const auto [text, ok] = figure(*column);
        met = met && ok;
        measured += std::string(measured.empty() ? "" : ", ") + label + " " + text;
    }
    std::printf("- %s: %s (%s)\n", target.c_str(), met ? "met" : "NOT met", measured.c_str());
}

// A Pelbo row's median against a limit times another row's median in the same job.
void Ratio(const std::vector<Result>& results, const std::string& jobKey,
           const std::string& toolStart, const std::string& toolLabel, double limit,
           const std::string& pelboName = kPelbo) {
    const Result* pelbo = nullptr;
    for (const auto& r : results) {
        if (r.jobKey == jobKey && r.tool == pelboName) {
            pelbo = &r;
        }
    }
    const Result* other = Find(results, jobKey, toolStart);
    if (pelbo == nullptr || other == nullptr || other == pelbo) {
        return;
    }
    const std::string how = pelboName == kPelbo ? "" : " (" + pelboName + ")";
    const Column Result::*columns[] = {&Result::quiet, &Result::busy};
    Report(pelbo->job + how + ": within " + Format("%.2f", limit) + " x " + toolLabel, *pelbo,
           [&](const Column& column) {
               const Column& theirs = other->*columns[&column == &pelbo->quiet ? 0 : 1];
               const double ratio = column.Median() / theirs.Median();
               return std::pair{Format("%.3f x", ratio), ratio <= limit};
           });
}

// A Pelbo row's best run against another row's best run in the same job and column, the
// medians' ratio beside it. For two processes that differ by a little work of their own, the
// least disturbed runs tell that difference: their times fall into two groups on this machine
// alike, and a median of either lands in one or the other by chance.
void BestRatio(const std::vector<Result>& results, const std::string& jobKey,
               const std::string& pelboStart, const std::string& otherStart,
               const std::string& otherLabel, double limit) {
    const Result* pelbo = Find(results, jobKey, pelboStart);
    const Result* other = Find(results, jobKey, otherStart);
    if (pelbo == nullptr || other == nullptr) {
        return;
    }
    Report(pelbo->job + " (" + pelbo->tool + "): best run within " + Format("%.2f", limit) + " x " +
               otherLabel + "'s",
           *pelbo, [&](const Column& column) {
               const Column& theirs = &column == &pelbo->quiet ? other->quiet : other->busy;
               const double best = column.Best() / theirs.Best();
               return std::pair{Format("%.3f x", best) +
                                    Format(", medians %.3f x", column.Median() / theirs.Median()),
                                best <= limit};
           });
}

void FilesPerSecond(const Result& result, int files, double least, const std::string& what) {
    Report(result.job + what + ": at least " + Format("%.0f", least) + " files per second", result,
           [&](const Column& column) {
               const double perSecond = files / column.Median();
               return std::pair{Format("%.0f files/s", perSecond), perSecond >= least};
           });
}

}  // namespace

void PrintTargets(const std::vector<Result>& results, const Sizes& sizes) {
    std::printf("\nTargets (medians of this run%s):\n",
                sizes.factor < 1 ? "; a scaled-down run, so only a sketch" : "");
    for (const char* job : {"crop", "nocrop"}) {
        Ratio(results, job, "dd bs=1M", "dd bs=1M", 0.8);
        Ratio(results, job, "Pelbo's trim, 1 MiB read/write loop", "the read/write loop", 0.8);
        Ratio(results, job, "write-only floor", "the write-only floor", 1.3);
    }
    // The jobs on the other file systems carry the file system's name. A copy that cannot
    // share blocks is to beat dd there as on ext4; one that shares them, only not to lose.
    std::set<std::string> seen;
    for (const auto& r : results) {
        if (r.job.find(": ") != std::string::npos && r.jobKey.find("-many") == std::string::npos &&
            seen.insert(r.jobKey).second) {
            const bool shared = r.jobKey.find("-shared-") != std::string::npos;
            Ratio(results, r.jobKey, "dd bs=1M", "dd bs=1M", shared ? 1.0 : 0.8);
        }
    }
    // Many files of a middle size: several at once is to make them 4 x faster than the
    // program copied them one after another. That program is gone, so its figures are those
    // it gave in the run of 26 December 2026, 10:27 UTC, on this 15-core machine (quiet, busy):
    // a comparison across two runs, and only on that machine.
    struct OneAfterAnother {
        const char* jobKey;
        double quiet;
        double busy;
    };
    static constexpr OneAfterAnother kOneAfterAnother[] = {{"many", 0.542, 1.244},
                                                           {"tmpfs-many", 0.980, 1.850},
                                                           {"xfs-many", 0.364, 1.558},
                                                           {"btrfs-many", 2.792, 4.574}};
    for (const auto& r : results) {
        if (r.tool.rfind(kPelbo, 0) != 0) {
            continue;
        }
        for (const auto& before : kOneAfterAnother) {
            if (r.jobKey != before.jobKey) {
                continue;
            }
            Report(r.job + ": 4 x faster than one file after another", r,
                   [&r, &before](const Column& column) {
                       const double then = &column == &r.quiet ? before.quiet : before.busy;
                       const double gain = then / column.Median();
                       return std::pair{Format("%.3f s, ", column.Median()) +
                                            Format("%.1f x faster than ", gain) +
                                            Format("%.3f s", then),
                                        gain >= 4.0};
                   });
            Ratio(results, r.jobKey, "dd bs=1M, one file after another", "dd one after another",
                  1.0);
        }
    }
    if (const Result* small = Find(results, "small", kPelbo)) {
        FilesPerSecond(*small, sizes.smallFiles, 12000, "");
        FilesPerSecond(*small, sizes.smallFiles, 20000, "");
        if (const Result* shell = Find(results, "small", "sh loop")) {
            std::printf("  (%.1f x as fast as the shell loop)\n",
                        shell->Median() / small->Median());
        }
    }
    if (const Result* start = Find(results, "startup", kPelbo)) {
        Report(
            start->job + ": under 10 ms (median of " + std::to_string(start->quiet.samples.size()) +
                ")",
            *start, [](const Column& column) {
                return std::pair{Format("%.2f ms", column.Median() * 1e3), column.Median() < 0.010};
            });
    }
    if (const Result* sparse = Find(results, "sparse-crop", kPelbo)) {
        Report(sparse->job + ": under 5 ms", *sparse, [](const Column& column) {
            return std::pair{Format("%.3f ms", column.Median() * 1e3), column.Median() < 0.005};
        });
    }
    if (const Result* sparse = Find(results, "sparse-nocrop", kPelbo)) {
        Report(sparse->job + ": milliseconds (under 100 ms)", *sparse, [](const Column& column) {
            return std::pair{Format("%.3f ms", column.Median() * 1e3), column.Median() < 0.1};
        });
    }
    Ratio(results, "window", kPelbo, "the command line", 1.05,
          "Pelbo window: start, options, select, Start, Done");
    BestRatio(results, "list", "Pelbo file list", "the same list painting names alone",
              "names alone", 1.1);
    // Memory: each process's peak, the shell's and the libraries' included. What the trim
    // itself adds is the command line's peak on any job over its peak for one tiny file.
    double tiny = 0;
    double commandLine = 0;
    double window = 0;
    for (const auto& r : results) {
        if (r.jobKey == "startup" && r.tool.rfind(kPelbo, 0) == 0) {
            tiny = r.PeakMemory();
        } else if (r.tool.rfind(kPelbo, 0) == 0) {
            commandLine = std::max(commandLine, r.PeakMemory());
        } else if (r.tool.rfind("Pelbo window", 0) == 0) {
            window = std::max(window, r.PeakMemory());
        }
    }
    const double MiBytes = 1024.0 * 1024.0;
    if (tiny > 0 && commandLine > 0) {
        const double growth = commandLine - tiny;
        std::printf(
            "- memory growth of the trim under 4 MiB in every job: %s (at most %.2f MiB: "
            "%.2f MiB at the most against %.2f MiB for a tiny file)\n",
            growth < 4.0 * MiBytes ? "met" : "NOT met", growth / MiBytes, commandLine / MiBytes,
            tiny / MiBytes);
    }
    if (window > 0) {
        std::printf(
            "- memory of the whole window's process under 64 MiB more than the command "
            "line's: %s (%.2f MiB)\n",
            window - tiny < 64.0 * MiBytes ? "met" : "NOT met", window / MiBytes);
    }
}

}  // namespace bench
