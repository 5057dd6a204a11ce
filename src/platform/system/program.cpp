#include "platform/program.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/seams.h"

namespace platform {

// The program's answers at its seams: its own folder, and an end that ends (platform/seams.h).
[[gnu::weak]] std::optional<std::string> seams::ProgramFolder() {
    return std::nullopt;
}
[[gnu::weak]] void seams::ProgramEnd() {}
[[gnu::weak]] bool seams::ProgramEnding() {
    return false;
}

namespace {

bool& Installed() {
    static bool installed = false;
    return installed;
}

}  // namespace

std::string ProgramFolder() {
    if (auto set = seams::ProgramFolder()) {
        return *std::move(set);
    }
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path().string() : program.parent_path().string();
}

bool InstalledProgram() {
    return Installed();
}

void SetInstalledProgram(bool installed) {
    Installed() = installed;
}

std::int64_t OpenFilesLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return INT64_MAX;
    }
    return static_cast<std::int64_t>(limit.rlim_cur);
}

void WakeWithoutPreempting() {
    // The scheduler lets no batch thread preempt the running one when it wakes; its share of
    // the processor is that of its nice level, as before.
    const sched_param param{};
    (void)::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &param);
}

bool ProgramEnding() {
    return seams::ProgramEnding();
}

void EndProgram() {
    seams::ProgramEnd();
    // Every file the program writes goes straight to the OS, so nothing is left to flush but
    // the C streams; the process's end closes every descriptor and window.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

}  // namespace platform
