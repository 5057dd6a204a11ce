#pragma once

#include <functional>

// Requests from outside the program to end it: the signals SIGTERM, SIGHUP and SIGINT (a
// logout, a closed terminal, Ctrl+C, `kill`) and the session manager's end of the session.
// Each runs the end handler from the event loop, as a click on Exit would. While a run is
// going the request waits: the run stops after the file in progress, as if cancelled (a dialog
// it waits on is answered Cancel or No), and the handler runs once the run is over.

namespace platform {

// What ends the program on request; it must not return (Code sets the main window's unload).
// A request that came before the handler was set is delivered once it is; setting no handler
// forgets it.
void SetEndRequestHandler(std::function<void()> handler);

// Whether an end was asked for and is waiting; a run stops when it sees this.
bool EndRequested();

// Starts listening for the signals and the session's end (RunApplication does it; once is
// enough).
void WatchEndRequests();

// Asks for the end from inside the program, as the signals do.
void RequestEnd();

// While it lives, an end request during a run answers the dialog the run waits on with
// `answer` (its Cancel or No), so the run stops and the program ends; one that came before
// the dialog answers it at once. Outside a run the request ends the program as it is.
class AnswerOnEndRequest {
public:
    explicit AnswerOnEndRequest(std::function<void()> answer);
    ~AnswerOnEndRequest();
    AnswerOnEndRequest(const AnswerOnEndRequest&) = delete;
    AnswerOnEndRequest& operator=(const AnswerOnEndRequest&) = delete;
};

// A run keeps an end request waiting for as long as it lives (ProgressWindow holds one).
class RunInProgress {
public:
    RunInProgress();
    ~RunInProgress();
    RunInProgress(const RunInProgress&) = delete;
    RunInProgress& operator=(const RunInProgress&) = delete;
};

}  // namespace platform
