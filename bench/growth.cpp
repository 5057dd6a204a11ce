#include "growth.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace bench {

namespace {

double MedianOf(const std::vector<Result>& results, const std::string& toolStart) {
    for (const auto& r : results) {
        if (r.tool.rfind(toolStart, 0) == 0) {
            return r.Median();
        }
    }
    throw std::runtime_error("no result for " + toolStart);
}

std::ofstream OpenData(const std::string& path, const std::string& header) {
    std::ofstream data(path);
    if (!data) {
        throw std::runtime_error("cannot write " + path);
    }
    data << header << '\n';
    return data;
}

}  // namespace

void RunGrowth(const std::string& parent, const Sizes& sizes, int runs, const std::string& output) {
    auto bySize = OpenData(output + "/growth-size.dat", "# MiB  pelbo_s  dd_s");
    std::printf("\nTime against file size (skip 1000, no crop; medians of %d runs):\n", runs);
    std::printf("| size | Pelbo command line | dd bs=1M |\n|-----:|------:|------:|\n");
    for (const std::int64_t mib : {64, 128, 256, 512, 1024, 2048}) {
        const std::int64_t size = std::max<std::int64_t>(
            64 * KiB,
            static_cast<std::int64_t>(std::llround(static_cast<double>(mib * MiB) * sizes.factor)) /
                4096 * 4096);
        Job job;
        job.key = "growth-size";
        job.name = SizeText(size) + ", skip 1000, no crop";
        Fixture fixture = RandomFixture(parent, "growth", size);
        job.tools.push_back(PelboCommandLine(fixture, 1000, 0));
        job.tools.push_back(DdTool(fixture, 1000, 0));
        const auto results = RunJob(job, runs, false);
        const double pelbo = MedianOf(results, "Pelbo");
        const double dd = MedianOf(results, "dd");
        const double shownMiB = static_cast<double>(size) / static_cast<double>(MiB);
        bySize << shownMiB << ' ' << pelbo << ' ' << dd << '\n';
        std::printf("| %s | %.3f s | %.3f s |\n", SizeText(size).c_str(), pelbo, dd);
    }

    auto byCount = OpenData(output + "/growth-count.dat", "# files  pelbo_s");
    std::printf("\nTime against file count (files of 4 KiB, skip 10; medians of %d runs):\n", runs);
    std::printf("| files | Pelbo command line | files per second |\n|-----:|------:|------:|\n");
    for (const int full : {100, 500, 1000, 2000, 5000, 10000, 20000}) {
        const int count = std::max(10, static_cast<int>(std::lround(full * sizes.factor)));
        Job job;
        job.key = "growth-count";
        job.name = std::to_string(count) + " files of 4 KiB, skip 10";
        job.tools.push_back(PelboCommandLineSmallFiles(parent, count, 4 * KiB));
        const double pelbo = MedianOf(RunJob(job, runs, false), "Pelbo");
        byCount << count << ' ' << pelbo << '\n';
        std::printf("| %d | %.3f s | %.0f |\n", count, pelbo, count / pelbo);
    }
    if (!bySize || !byCount) {
        throw std::runtime_error("cannot write the growth data");
    }
}

}  // namespace bench
