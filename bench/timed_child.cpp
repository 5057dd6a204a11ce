// Runs one shell command for the benchmark and reports its time and peak memory.
// A separate small program, because a child started straight from the benchmark inherits
// the benchmark's own peak resident size, which would hide the command's.
//
// usage: pelbo_bench_child RESULT-FILE FOLDER COMMAND
// RESULT-FILE receives "SECONDS PEAK-KIB"; the exit status is the command's.

#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

double Now() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || ::chdir(argv[2]) != 0) {
        return 125;
    }
    const double start = Now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        return 125;
    }
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", argv[3], static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return 125;
        }
    }
    const double seconds = Now() - start;
    std::FILE* result = std::fopen(argv[1], "w");
    if (result == nullptr) {
        return 125;
    }
    std::fprintf(result, "%.9f %ld\n", seconds, usage.ru_maxrss);
    std::fclose(result);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
