#pragma once

#include <functional>
#include <string>
#include <vector>

#include "measure.h"

namespace bench {

// One way of doing a job: Pelbo's or a tool a user would reach for instead.
struct Tool {
    std::string name;
    bool reference = true;          // reference rows set the scale of the ratio column
    std::function<void()> prepare;  // untimed, before every run: remove the last output
    std::function<Sample()> run;    // the timed part
    std::function<void()> check;    // untimed, after the warm-up: is the output right?
    int runs = 0;                   // 0: as many as the job
};

struct Job {
    std::string key;  // for the targets: "crop", "nocrop", "small"...
    std::string name;
    std::vector<Tool> tools;
    std::vector<std::string> notes;   // lines printed under the table
    std::function<void(Job&)> after;  // untimed, after the last run (may add notes)
};

// The runs of one tool in one of the two columns: on the machine as it is (quiet), or beside
// the benchmark's own fixed load (busy).
struct Column {
    std::vector<Sample> samples;
    double ratio = 0;      // median over the best reference median of the same column
    double leastLoad = 0;  // the load average over the last minute, during these runs
    double mostLoad = 0;

    double Median() const;
    double Best() const;
};

struct Result {
    std::string jobKey;
    std::string job;
    std::string tool;
    bool reference = true;
    Column quiet;
    Column busy;  // no samples when the job ran quiet only

    // The quiet column's figures.
    double Median() const { return quiet.Median(); }
    double PeakMemory() const;
};

// Runs every tool once as a warm-up (and checks its output), then `runs` more times,
// interleaved: each round runs each tool once, starting with a different one each round.
// With `busy`, the same rounds once more beside a BusyLoad.
std::vector<Result> RunJob(Job& job, int runs, bool busy);

void PrintTable(const std::vector<Result>& results);
void WriteCsv(const std::vector<Result>& results, const std::string& path);

}  // namespace bench
