/*
 * Draws a single terminal line over and over to tell how far a run has come. Each update checks
 * the time since the start and since the last drawing, then writes the text over the old one. A
 * flag remembers whether a line is up, so clearing writes nothing when there is none.
 */
#include "cli/progress_line.h"

#include <cmath>
#include <cstdio>

#include "platform/command_line.h"

namespace Code {

namespace {

using namespace std::chrono_literals;

std::string Bytes(double bytes) {
    static const char* const units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
    std::size_t unit = 0;
    // Stops at the last unit, so larger values stay in TiB; 1536 becomes 1.5 KiB.
    while (bytes >= 1024 && unit + 1 < std::size(units)) {
        bytes /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(bool shown, std::int64_t total) : shown_(shown), total_(total) {}

ProgressLine::~ProgressLine() {
    Clear();
}

std::string ProgressLine::Text(std::int64_t done, std::int64_t total, Clock::duration elapsed) {
    const double seconds = std::chrono::duration<double>(elapsed).count();
    char text[128];
    // Both serve as divisors, directly or through the rate. With 1 MiB of 4 MiB done after 2 s,
    // the rate is 512.0 KiB/s and 6 s are left.
    if (seconds > 0 && done > 0) {
        const double rate = static_cast<double>(done) / seconds;
        const double left = static_cast<double>(total - done) / rate;
        std::snprintf(text, sizeof text, "%s of %s, %s/s, %.0f s left",
                      Bytes(static_cast<double>(done)).c_str(),
                      Bytes(static_cast<double>(total)).c_str(), Bytes(rate).c_str(),
                      std::ceil(left));
    } else {
        std::snprintf(text, sizeof text, "%s of %s", Bytes(static_cast<double>(done)).c_str(),
                      Bytes(static_cast<double>(total)).c_str());
    }
    return text;
}

void ProgressLine::Update(std::int64_t done) {
    if (!shown_) {
        return;
    }
    const auto now = Clock::now();
    if (now - start_ < 1s || now - drawn_ < 200ms) {
        return;
    }
    drawn_ = now;
    onScreen_ = true;
    // Appended, not summed: GCC 12 at -O3 warns of an overlap that is not there in "\r" + ...
    std::string line = "\r";
    // The escape erases what a longer earlier text left to the right.
    line.append(Text(done, total_, now - start_)).append("\033[K");
    platform::WriteStandardError(line);
}

void ProgressLine::Clear() {
    if (onScreen_) {
        platform::WriteStandardError("\r\033[K");
        onScreen_ = false;
    }
}

}  // namespace Code
