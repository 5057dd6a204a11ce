/*
 * Builds the one-line description of the machine from /proc, uname and sysconf. A processor name
 * or file system that cannot be found appears as "?" and does not stop the run.
 */
#include "machine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>

namespace bench {

namespace {

// Takes the first line that starts with the key and returns what follows the colon, without
// leading blanks: "model name : Some CPU" gives "Some CPU".
std::string FirstValue(const std::string& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0) {
            const auto colon = line.find(':');
            auto value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            return value;
        }
    }
    return "?";
}

// The mount that holds `folder`: the longest mount point that starts its path.
std::string FileSystemOf(const std::string& folder) {
    std::ifstream mounts("/proc/self/mounts");
    std::string best;
    std::string bestType = "?";
    std::string device, point, type, rest;
    while (mounts >> device >> point >> type && std::getline(mounts, rest)) {
        // The path must end or go on with a slash after the mount point; otherwise /mnt/ab would
        // count as lying on /mnt/a.
        const bool holds =
            folder.rfind(point, 0) == 0 &&
            (point == "/" || folder.size() == point.size() || folder[point.size()] == '/');
        // On equal length the later entry wins, since a later mount on the same point hides the
        // earlier one.
        if (holds && point.size() >= best.size()) {
            best = point;
            bestType = type + " on " + device;
        }
    }
    return bestType;
}

}  // namespace

std::string DescribeMachine(const std::string& folder) {
    utsname system{};
    ::uname(&system);
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const double memory = static_cast<double>(::sysconf(_SC_PHYS_PAGES)) *
                          static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024 * 1024);
    char text[512];
    std::snprintf(text, sizeof text, "Machine: %s, %ld cores, %.0f GiB memory, Linux %s, %s",
                  FirstValue("/proc/cpuinfo", "model name").c_str(), cores, memory, system.release,
                  FileSystemOf(folder).c_str());
    return text;
}

}  // namespace bench
