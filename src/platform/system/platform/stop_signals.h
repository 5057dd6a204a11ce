#pragma once

namespace platform {

// From the first call on, SIGINT, SIGTERM and SIGHUP no longer end the process: each is only
// noted, for work without a window to stop where it can put things back. One that was
// ignored when the program started stays ignored.
void WatchStopSignals();

// The last of those signals that came, or 0 while none has.
int StopSignal();

}  // namespace platform
