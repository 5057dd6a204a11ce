#include "targets.h"

#include <cstdio>
#include <set>
#include <string>

namespace bench {

namespace {

const Result* Find(const std::vector<Result>& results, const std::string& jobKey,
                   const std::string& toolStart) {
    for (const auto& r : results) {
        if (r.jobKey == jobKey && r.tool.rfind(toolStart, 0) == 0) {
            return &r;
        }
    }
    return nullptr;
}

void Report(const std::string& target, bool met, const std::string& measured) {
    std::printf("- %s: %s (%s)\n", target.c_str(), met ? "met" : "NOT met", measured.c_str());
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Pelbo's median against a limit times another row's median in the same job.
void Ratio(const std::vector<Result>& results, const std::string& jobKey,
           const std::string& toolStart, const std::string& toolLabel, double limit,
           const std::string& pelboName = "Pelbo ProcessFile") {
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
    const double ratio = pelbo->Median() / other->Median();
    const std::string how = pelboName == "Pelbo ProcessFile" ? "" : " (" + pelboName + ")";
    Report(pelbo->job + how + ": within " + Format("%.2f", limit) + " x " + toolLabel,
           ratio <= limit, Format("%.3f x", ratio));
}

}  // namespace

void PrintTargets(const std::vector<Result>& results, const Sizes& sizes) {
    std::printf("\nTargets (medians of this run%s):\n",
                sizes.factor < 1 ? "; a scaled-down run, so only a sketch" : "");
    for (const char* job : {"crop", "nocrop"}) {
        Ratio(results, job, "dd bs=1M", "dd bs=1M", 0.8);
        Ratio(results, job, "dd bs=1M", "dd bs=1M", 0.8, "Pelbo command line");
        Ratio(results, job, "Pelbo ProcessFile, 1 MiB read/write loop", "the read/write loop", 0.8);
        Ratio(results, job, "write-only floor", "the write-only floor", 1.3);
    }
    // The jobs on the other file systems carry the file system's name.
    std::set<std::string> seen;
    for (const auto& r : results) {
        if (r.job.find(": ") != std::string::npos && seen.insert(r.jobKey).second) {
            Ratio(results, r.jobKey, "dd bs=1M", "dd bs=1M", 1.0);
        }
    }
    if (const Result* small = Find(results, "small", "Pelbo")) {
        const double perSecond = sizes.smallFiles / small->Median();
        Report(small->job + ": at least 12000 files per second", perSecond >= 12000,
               Format("%.0f files/s", perSecond));
        if (const Result* shell = Find(results, "small", "sh loop")) {
            std::printf("  (%.1f x as fast as the shell loop)\n",
                        shell->Median() / small->Median());
        }
    }
    if (const Result* cli = Find(results, "small", "Pelbo command line")) {
        const double perSecond = sizes.smallFiles / cli->Median();
        Report(cli->job + ", from the command line: at least 12000 files per second",
               perSecond >= 12000, Format("%.0f files/s", perSecond));
    }
    if (const Result* start = Find(results, "startup", "Pelbo command line")) {
        Report(
            start->job + ": under 10 ms (median of " + std::to_string(start->samples.size()) + ")",
            start->Median() < 0.010, Format("%.2f ms", start->Median() * 1e3));
    }
    if (const Result* sparse = Find(results, "sparse-crop", "Pelbo")) {
        Report(sparse->job + ": under 5 ms", sparse->Median() < 0.005,
               Format("%.3f ms", sparse->Median() * 1e3));
    }
    if (const Result* sparse = Find(results, "sparse-nocrop", "Pelbo")) {
        Report(sparse->job + ": milliseconds (under 100 ms)", sparse->Median() < 0.1,
               Format("%.3f ms", sparse->Median() * 1e3));
    }
    Ratio(results, "window", "Pelbo ProcessFile", "the bare ProcessFile", 1.05,
          "Pelbo window: start, options, select, Start, Done");
    double bare = 0;
    double window = 0;
    double commandLine = 0;  // the whole process's peak, the shell's and Qt's libraries' too
    for (const auto& r : results) {
        if (r.tool.rfind("Pelbo window", 0) == 0) {
            window = std::max(window, r.PeakMemory());
        } else if (r.tool.rfind("Pelbo command line", 0) == 0) {
            commandLine = std::max(commandLine, r.PeakMemory());
        } else if (r.tool.rfind("Pelbo", 0) == 0) {
            bare = std::max(bare, r.PeakMemory());
        }
    }
    Report("memory growth of the bare trim under 4 MiB in every job", bare < 4.0 * 1024 * 1024,
           Format("at most %.2f MiB", bare / (1024.0 * 1024.0)));
    if (commandLine > 0) {
        std::printf("  (the command line's process peaks at %.2f MiB in all)\n",
                    commandLine / (1024.0 * 1024.0));
    }
    if (window > 0) {
        Report("memory growth through the window under 64 MiB", window < 64.0 * 1024 * 1024,
               Format("%.2f MiB", window / (1024.0 * 1024.0)));
    }
}

}  // namespace bench
