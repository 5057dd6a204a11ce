/*
 * Times work done in this process or a command run by a helper program, and reports seconds and
 * memory for both. Commands go through Spawn, which starts the helper, waits for it and reads its
 * figures from a result file; RunCommand takes the same way and drops the sample. Work in this
 * process is measured with the kernel's own peak counter, which has to be reset before each run.
 */
#include "measure.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A "VmRSS"-style line of /proc/self/status, in bytes.
double StatusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            // The kernel gives the value in KiB. For "VmRSS: 2048 kB", stod skips the blanks,
            // stops before the unit and yields 2048, which makes 2097152 bytes.
            return std::stod(line.substr(key.size() + 1)) * 1024.0;
        }
    }
    throw std::runtime_error("no " + key + " in /proc/self/status");
}

// Sets the peak resident size back to the current one.
void ResetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    // The text sits in the stream's buffer until this flush, so only after it can the test see
    // that the kernel refused the write.
    clear.flush();
    if (!clear) {
        throw std::runtime_error("cannot reset the peak resident size");
    }
}

// The helper that runs a command and reports its time and peak memory; it lies beside
// the benchmark program.
std::string ChildProgram() {
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        throw std::runtime_error("cannot find the benchmark program");
    }
    std::string path(self, static_cast<std::size_t>(length));
    // Keeps the folder with its slash: /opt/b/pelbo_bench gives /opt/b/pelbo_bench_child.
    return path.substr(0, path.rfind('/') + 1) + "pelbo_bench_child";
}

Sample Spawn(const std::string& command, const std::string& folder) {
    static const std::string child = ChildProgram();
    // The process id keeps two benchmarks running at once apart. One name serves all commands of
    // this process because each Spawn reads and removes the file before it returns.
    static const std::string resultFile =
        "/tmp/pelbo-bench-" + std::to_string(::getpid()) + ".result";
    const char* argv[] = {child.c_str(), resultFile.c_str(), folder.c_str(), command.c_str(),
                          nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, child.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ) !=
        0) {
        throw std::runtime_error("cannot start " + child);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait while the child still runs; only other errors mean that
        // it is lost.
        if (errno != EINTR) {
            throw std::runtime_error("lost the child process");
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("command failed in " + folder + ": " + command);
    }
    std::ifstream result(resultFile);
    double peakKiB = 0;
    Sample sample;
    if (!(result >> sample.seconds >> peakKiB)) {
        throw std::runtime_error("no result from " + child);
    }
    ::unlink(resultFile.c_str());
    sample.memoryBytes = peakKiB * 1024.0;
    return sample;
}

}  // namespace

Sample MeasureInProcess(const std::function<void()>& work) {
    // The order matters: with the peak reset first, VmHWM covers this work alone. Holding 100 MiB
    // before and peaking at 160 MiB counts as 60 MiB. The clock starts after the reads of /proc
    // and stops before the next one, so they are not timed.
    ResetPeak();
    const double before = StatusBytes("VmRSS");
    const auto start = Clock::now();
    work();
    Sample sample;
    sample.seconds = SecondsSince(start);
    sample.memoryBytes = StatusBytes("VmHWM") - before;
    return sample;
}

Sample MeasureCommand(const std::string& command, const std::string& folder) {
    return Spawn(command, folder);
}

void RunCommand(const std::string& command, const std::string& folder) {
    Spawn(command, folder);
}

void Settle() {
    ::sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace bench
