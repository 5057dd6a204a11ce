#include "jobs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

namespace bench {

namespace {

std::vector<double> Sorted(const std::vector<Sample>& samples) {
    std::vector<double> times;
    for (const auto& s : samples) {
        times.push_back(s.seconds);
    }
    std::sort(times.begin(), times.end());
    return times;
}

std::string FormatTime(double seconds) {
    char text[32];
    if (seconds < 0.01) {
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    }
    return text;
}

}  // namespace

double Result::Median() const {
    const auto times = Sorted(samples);
    const std::size_t n = times.size();
    return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

double Result::Best() const {
    return Sorted(samples).front();
}

double Result::PeakMemory() const {
    double peak = 0;
    for (const auto& s : samples) {
        peak = std::max(peak, s.memoryBytes);
    }
    return peak;
}

std::vector<Result> RunJob(Job& job, int runs) {
    std::fprintf(stderr, "job: %s\n", job.name.c_str());
    std::vector<Result> results;
    int rounds = 0;
    for (auto& tool : job.tools) {
        if (tool.runs == 0) {
            tool.runs = runs;
        }
        rounds = std::max(rounds, tool.runs);
        results.push_back({job.key, job.name, tool.name, tool.reference, {}, 0});
    }
    const std::size_t count = job.tools.size();
    // A tool's last output goes right before its next run: what it wrote is flushed by then,
    // and the run gets memory just freed. Memory freed long before has gone back to the
    // host of this virtual machine, and taking it again makes a run up to four times slower.
    auto prepare = [](Tool& tool) {
        Settle();
        if (tool.prepare) {
            tool.prepare();
        }
    };
    for (auto& tool : job.tools) {
        prepare(tool);
        tool.run();
        tool.check();
    }
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t index = (k + static_cast<std::size_t>(round)) % count;
            auto& tool = job.tools[index];
            if (round >= tool.runs) {
                continue;
            }
            prepare(tool);
            results[index].samples.push_back(tool.run());
            std::fprintf(stderr, "  %-40s %.4f s\n", tool.name.c_str(),
                         results[index].samples.back().seconds);
        }
    }
    double bestReference = std::numeric_limits<double>::infinity();
    for (const auto& r : results) {
        if (r.reference) {
            bestReference = std::min(bestReference, r.Median());
        }
    }
    for (auto& r : results) {
        r.ratio = r.Median() / bestReference;
    }
    if (job.after) {
        job.after(job);
    }
    return results;
}

void PrintTable(const std::vector<Result>& results) {
    std::size_t jobWidth = 3;
    std::size_t toolWidth = 4;
    for (const auto& r : results) {
        jobWidth = std::max(jobWidth, r.job.size());
        toolWidth = std::max(toolWidth, r.tool.size());
    }
    const int jw = static_cast<int>(jobWidth);
    const int tw = static_cast<int>(toolWidth);
    std::printf("| %-*s | %-*s | %4s | %12s | %12s | %6s | %10s |\n", jw, "job", tw, "tool", "runs",
                "median", "best", "ratio", "memory");
    std::printf("|%s|%s|-----:|-------------:|-------------:|-------:|-----------:|\n",
                std::string(jobWidth + 2, '-').c_str(), std::string(toolWidth + 2, '-').c_str());
    for (const auto& r : results) {
        std::printf("| %-*s | %-*s | %4zu | %12s | %12s | %6.2f | %6.1f MiB |\n", jw, r.job.c_str(),
                    tw, r.tool.c_str(), r.samples.size(), FormatTime(r.Median()).c_str(),
                    FormatTime(r.Best()).c_str(), r.ratio, r.PeakMemory() / (1024.0 * 1024.0));
    }
    std::fflush(stdout);
}

void WriteCsv(const std::vector<Result>& results, const std::string& path) {
    std::ofstream csv(path);
    csv << "job,tool,reference,runs,median_s,best_s,ratio,memory_mib\n";
    for (const auto& r : results) {
        csv << '"' << r.job << "\",\"" << r.tool << "\"," << (r.reference ? 1 : 0) << ','
            << r.samples.size() << ',' << r.Median() << ',' << r.Best() << ',' << r.ratio << ','
            << r.PeakMemory() / (1024.0 * 1024.0) << '\n';
    }
    if (!csv) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace bench
