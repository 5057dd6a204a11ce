#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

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

    // A dialog is about to come up during the run (an error about the file at work): the
    // window shows now, naming that file, so that the dialog opens over it and is never
    // covered by it later. Nothing when no run is in progress or it was cancelled.
    static void ShowBeforeDialog();

    // How long a run goes before the window comes up; tests shorten it.
    static void SetShowDelay(std::chrono::milliseconds delay);
    // How often at most it redraws and takes events; tests make it every time.
    static void SetRedrawInterval(std::chrono::milliseconds interval);
    // Both only in the test programs and the benchmark (platform/seams.h).

private:
    void Update();

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
