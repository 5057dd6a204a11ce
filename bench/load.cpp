/*
 * Forks processes that keep cores and memory busy for as long as a BusyLoad lives, and reads the
 * system's load average. The constructor keeps each child's id in children_, and the destructor
 * kills and reaps exactly those.
 */
#include "load.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

namespace bench {

namespace {

constexpr std::size_t kTouched = 384u * 1024 * 1024;

int Spinners() {
    // At least one spinner, also on small machines: 8 cores give 6, and 2 cores give 1.
    return std::max(1, static_cast<int>(::sysconf(_SC_NPROCESSORS_ONLN)) - 2);
}

[[noreturn]] void Spin() {
    // Being volatile, the counter must really be written on each turn, so the loop cannot be
    // optimised away.
    volatile unsigned long turns = 0;
    for (;;) {
        turns = turns + 1;
    }
}

[[noreturn]] void Touch() {
    auto* memory = static_cast<char*>(::operator new(kTouched));
    for (unsigned char value = 0;; ++value) {
        std::memset(memory, value, kTouched);
    }
}

}  // namespace

BusyLoad::BusyLoad() {
    const pid_t parent = ::getpid();
    // The bound is inclusive because child 0 is the memory writer: 8 cores make 7 children.
    for (int i = 0; i <= Spinners(); ++i) {
        const pid_t child = ::fork();
        if (child < 0) {
            throw std::runtime_error("cannot start the busy load");
        }
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before prctl took effect, its death signal would never come; a
            // changed parent id shows that case.
            if (::getppid() != parent) {
                ::_exit(0);
            }
            if (i == 0) {
                Touch();
            }
            Spin();
        }
        children_.push_back(child);
    }
    // The load is at full strength, its memory touched, before the first row runs.
    std::this_thread::sleep_for(std::chrono::seconds(1));
}

BusyLoad::~BusyLoad() {
    for (const pid_t child : children_) {
        ::kill(child, SIGKILL);
    }
    // Waiting collects the killed children, so no zombies remain and the load has really ended
    // when this returns.
    for (const pid_t child : children_) {
        ::waitpid(child, nullptr, 0);
    }
}

const char* BusyLoad::Describe() {
    static const std::string text = std::to_string(Spinners()) +
                                    " processes spinning and 1 writing through " +
                                    std::to_string(kTouched / (1024 * 1024)) + " MiB";
    return text.c_str();
}

double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

}  // namespace bench
