#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// A modal window that shows how far a long run has come: which file of how many, its name,
// and a bar with the bytes of the whole run done. It comes up once the run has lasted a moment,
// or sooner when it looks like lasting longer than that, and redraws at most some twenty times a
// second; each redraw lets the window system deliver its events, so its Cancel button can be
// pressed while the program's one thread works.
class ProgressWindow {
public:
    explicit ProgressWindow(std::string caption);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // File `number` (from 1) of `count` is starting; `name` is its bytes.
    void StartFile(std::int64_t number, std::int64_t count, const std::string& name);
    // `done` of the run's `total` bytes are done. A run of empty files moves the bar by files.
    void SetBytes(std::int64_t done, std::int64_t total);

    // Whether the user pressed Cancel: the run stops, inside the file at work too.
    bool Cancelled() const;
    // Whether the run is to start no further file: after Cancel, or when an end of the
    // program is waiting for it, which lets the file at work finish first.
    bool StopBeforeNextFile() const;

    // How long a run goes before the window comes up; tests shorten it.
    static void SetShowDelay(std::chrono::milliseconds delay);
    // How often at most it redraws and takes events; tests make it every time.
    static void SetRedrawInterval(std::chrono::milliseconds interval);

private:
    friend class ProgressWindowsAside;
    void Update();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// While it lives, the progress windows of a run keep out of the way of a message dialog the
// run waits on, which would otherwise lie under one that came up after it: none comes up, and
// one already up is hidden until the dialog is answered.
class ProgressWindowsAside {
public:
    ProgressWindowsAside();
    ~ProgressWindowsAside();
    ProgressWindowsAside(const ProgressWindowsAside&) = delete;
    ProgressWindowsAside& operator=(const ProgressWindowsAside&) = delete;

private:
    struct Held;
    std::vector<Held> held_;
};

}  // namespace platform
