#pragma once

#include <sys/types.h>

#include <vector>

namespace bench {

// A fixed load beside the rows of a busy run, for as long as the object lives: one process
// spinning on each core but two, and one writing through 384 MiB of memory over and over.
// The processes end with the benchmark, also when it is killed.
class BusyLoad {
public:
    BusyLoad();
    ~BusyLoad();
    BusyLoad(const BusyLoad&) = delete;
    BusyLoad& operator=(const BusyLoad&) = delete;

    // What the load is, for the table: "13 spinning, 1 writing 384 MiB".
    static const char* Describe();

private:
    std::vector<pid_t> children_;
};

// The load average over the last minute, as /proc/loadavg tells it.
double LoadAverage();

}  // namespace bench
