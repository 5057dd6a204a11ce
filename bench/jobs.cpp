/*
 * Runs the tools of a job round by round and turns their samples into medians, ratios, a printed
 * table and a CSV file. RunJob does the warm-up, then lets RunRounds fill the quiet column and, if
 * asked, the busy one in the same way. The results keep the order of job.tools, and RunRounds
 * relies on that: one index picks both the tool and the row its sample goes to. Ratios are worked
 * out after the last round, since they need the finished medians. PrintTable and WriteCsv only
 * read the results.
 */
#include "jobs.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>

#include "load.h"

namespace bench {

namespace {

// Sorts a copy of the times, so the samples themselves stay in the order they were run.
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
    // Below 10 ms the time is shown in milliseconds: 0.0042 gives "4.200 ms", while 0.01 gives
    // "0.010 s".
    if (seconds < 0.01) {
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    } else {
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    }
    return text;
}

}  // namespace

double Column::Median() const {
    const auto times = Sorted(samples);
    const std::size_t n = times.size();
    // A column that never ran has no middle element; its median is 0, which WriteCsv writes for a
    // job without a busy run.
    if (n == 0) {
        return 0;
    }
    // An even count takes the mean of the two middle times: 1, 2, 4, 9 gives (2 + 4) / 2 = 3. An
    // odd count of 5 takes times[2].
    return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

double Column::Best() const {
    return samples.empty() ? 0 : Sorted(samples).front();
}

// Looks at both columns, so the figure may come from a busy run even where the table shows it
// beside the quiet median.
double Result::PeakMemory() const {
    double peak = 0;
    for (const auto* column : {&quiet, &busy}) {
        for (const auto& s : column->samples) {
            peak = std::max(peak, s.memoryBytes);
        }
    }
    return peak;
}

namespace {

// A tool's last output goes right before its next run: what it wrote is flushed by then,
// and the run gets memory just freed. Memory freed long before has gone back to the host of
// this virtual machine, and taking it again makes a run up to four times slower.
void Prepare(Tool& tool) {
    Settle();
    if (tool.prepare) {
        tool.prepare();
    }
}

// The rounds of one column; each round starts with another tool.
void RunRounds(Job& job, std::vector<Result>& results, Column Result::*column) {
    // The tool with the most runs sets the number of rounds; tools with fewer drop out of the
    // later ones.
    int rounds = 0;
    for (const auto& tool : job.tools) {
        rounds = std::max(rounds, tool.runs);
    }
    const std::size_t count = job.tools.size();
    double least = std::numeric_limits<double>::infinity();
    double most = 0;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < count; ++k) {
            // Rotates the order by one place each round: with three tools, round 0 runs 0, 1, 2
            // and round 1 runs 1, 2, 0. No tool then always follows the same pause or the same
            // place in the round.
            const std::size_t index = (k + static_cast<std::size_t>(round)) % count;
            auto& tool = job.tools[index];
            if (round >= tool.runs) {
                continue;
            }
            Prepare(tool);
            // Read after the preparation and before the run, so the value does not include the run
            // about to be timed.
            const double load = LoadAverage();
            least = std::min(least, load);
            most = std::max(most, load);
            auto& samples = (results[index].*column).samples;
            samples.push_back(tool.run());
            std::fprintf(stderr, "  %-5s %-40s %.4f s\n",
                         column == &Result::busy ? "busy" : "quiet", tool.name.c_str(),
                         samples.back().seconds);
        }
    }
    // The fastest reference median is the unit of this column. With reference medians of 2 s and 3
    // s, a tool at 1 s gets 0.50 and the references 1.00 and 1.50. Without a reference row the
    // divisor stays infinite and the ratios come out as 0.
    double bestReference = std::numeric_limits<double>::infinity();
    for (const auto& r : results) {
        if (r.reference) {
            bestReference = std::min(bestReference, (r.*column).Median());
        }
    }
    for (auto& r : results) {
        (r.*column).ratio = (r.*column).Median() / bestReference;
        (r.*column).leastLoad = least;
        (r.*column).mostLoad = most;
    }
}

}  // namespace

std::vector<Result> RunJob(Job& job, int runs, bool busy) {
    std::fprintf(stderr, "job: %s\n", job.name.c_str());
    std::vector<Result> results;
    for (auto& tool : job.tools) {
        // The count is written into the caller's job, because RunRounds reads it from the tool. A
        // tool with its own count keeps it.
        if (tool.runs == 0) {
            tool.runs = runs;
        }
        results.push_back({job.key, job.name, tool.name, tool.reference, {}, {}});
    }
    // The warm-up samples are dropped. Every tool must have both `run` and `check` set, as calling
    // an empty std::function throws; only `prepare` may be left out.
    for (auto& tool : job.tools) {
        Prepare(tool);
        tool.run();
        tool.check();
    }
    RunRounds(job, results, &Result::quiet);
    if (busy && !job.tools.empty()) {
        // Lives for this block only: the load's processes are gone again before job.after runs.
        const BusyLoad load;
        RunRounds(job, results, &Result::busy);
    }
    if (job.after) {
        job.after(job);
    }
    return results;
}

void PrintTable(const std::vector<Result>& results) {
    // The starting widths are the lengths of the headings "job" and "tool", so short names cannot
    // make a column narrower than its title.
    std::size_t jobWidth = 3;
    std::size_t toolWidth = 4;
    for (const auto& r : results) {
        jobWidth = std::max(jobWidth, r.job.size());
        toolWidth = std::max(toolWidth, r.tool.size());
    }
    const int jw = static_cast<int>(jobWidth);
    const int tw = static_cast<int>(toolWidth);
    std::printf("| %-*s | %-*s | %4s | %12s | %6s | %12s | %6s | %10s |\n", jw, "job", tw, "tool",
                "runs", "quiet", "ratio", "busy", "ratio", "memory");
    // Two dashes more than the width cover the blank on each side of a cell, which keeps the
    // Markdown table aligned.
    std::printf("|%s|%s|-----:|-------------:|-------:|-------------:|-------:|-----------:|\n",
                std::string(jobWidth + 2, '-').c_str(), std::string(toolWidth + 2, '-').c_str());
    for (const auto& r : results) {
        const bool busy = !r.busy.samples.empty();
        char busyRatio[16] = "-";
        if (busy) {
            std::snprintf(busyRatio, sizeof busyRatio, "%.2f", r.busy.ratio);
        }
        // The strings made by FormatTime live until the end of this call, so their c_str()
        // pointers stay valid while printf reads them.
        std::printf("| %-*s | %-*s | %4zu | %12s | %6.2f | %12s | %6s | %6.1f MiB |\n", jw,
                    r.job.c_str(), tw, r.tool.c_str(), r.quiet.samples.size(),
                    FormatTime(r.quiet.Median()).c_str(), r.quiet.ratio,
                    busy ? FormatTime(r.busy.Median()).c_str() : "-", busyRatio,
                    r.PeakMemory() / (1024.0 * 1024.0));
    }
    std::fflush(stdout);
}

void WriteCsv(const std::vector<Result>& results, const std::string& path) {
    std::ofstream csv(path);
    csv << "job,tool,reference,runs,median_s,best_s,ratio,busy_runs,busy_median_s,busy_best_s,"
           "busy_ratio,load_quiet,load_busy,memory_mib\n";
    for (const auto& r : results) {
        // The names stand in quotes, so a comma inside one does not start a new field.
        csv << '"' << r.job << "\",\"" << r.tool << "\"," << (r.reference ? 1 : 0) << ','
            << r.quiet.samples.size() << ',' << r.quiet.Median() << ',' << r.quiet.Best() << ','
            << r.quiet.ratio << ',' << r.busy.samples.size() << ',' << r.busy.Median() << ','
            << r.busy.Best() << ',' << r.busy.ratio << ',' << r.quiet.mostLoad << ','
            << r.busy.mostLoad << ',' << r.PeakMemory() / (1024.0 * 1024.0) << '\n';
    }
    // The stream's error state sticks, so this one test also catches a file that could not be
    // opened.
    if (!csv) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace bench
