#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace Code {

// The line on standard error that tells of a long run while it goes: the bytes done of all,
// the rate and the time left. It shows only on a terminal, and only once the run has taken a
// second; it is redrawn at most five times a second and cleared before other output.
class ProgressLine {
public:
    using Clock = std::chrono::steady_clock;

    // `shown`: whether to show it at all; `total`: the bytes of the whole run.
    ProgressLine(bool shown, std::int64_t total);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Update(std::int64_t done);
    // Takes the line away, so the next output starts on a clean line.
    void Clear();

    // The text for `done` of `total` bytes after `elapsed` (tested alone).
    static std::string Text(std::int64_t done, std::int64_t total, Clock::duration elapsed);

private:
    const bool shown_;
    const std::int64_t total_;
    const Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
    bool onScreen_ = false;
};

}  // namespace Code
