#include "platform/end_requests.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <utility>
#include <vector>

#include "platform/events.h"

namespace platform {

namespace {

struct State {
    std::function<void()> handler;
    bool requested = false;
    int runs = 0;
    std::vector<std::function<void()>> waitingDialogs;  // the innermost last
};

State& TheState() {
    static State state;
    return state;
}

// A signal handler may do next to nothing: it notes the signal and writes one byte into a
// pipe, which wakes the event loop.
volatile std::sig_atomic_t signalled = 0;
int signalPipeWriter = -1;

void OnSignal(int) {
    signalled = 1;
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipeWriter, &byte, 1);
    errno = saved;
}

void Deliver() {
    State& state = TheState();
    if (!state.requested || state.runs > 0 || !state.handler) {
        return;
    }
    RunHandler(state.handler);
}

// Delivered from the event loop, not from inside whatever asked.
void DeliverSoon() {
    QTimer::singleShot(0, QCoreApplication::instance(), Deliver);
}

// The session manager's end of the session, and any other request to leave the event loop,
// arrives as a Quit event: it becomes an end request, so the program ends through its own
// shut-down and never by its event loop simply stopping.
class QuitFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            RequestEnd();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void SetEndRequestHandler(std::function<void()> handler) {
    State& state = TheState();
    state.handler = std::move(handler);
    if (!state.handler) {
        state.requested = false;  // what was to end is gone
        signalled = 0;
    } else if (state.requested) {
        DeliverSoon();
    }
}

// A run that does not let the event loop read the pipe still sees the signal between files.
bool EndRequested() {
    return TheState().requested || signalled != 0;
}

// A run that waits on a dialog would keep the request waiting until someone answers it.
void AnswerWaitingDialog() {
    State& state = TheState();
    if (state.runs > 0 && !state.waitingDialogs.empty()) {
        state.waitingDialogs.back()();
    }
}

void RequestEnd() {
    TheState().requested = true;
    AnswerWaitingDialog();
    Deliver();
}

void WatchEndRequests() {
    static bool watching = false;
    if (std::exchange(watching, true)) {
        return;
    }
    auto* application = QCoreApplication::instance();
    application->installEventFilter(new QuitFilter(application));

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;  // without a pipe the signals keep their default: the process ends at once
    }
    signalPipeWriter = fds[1];
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, application);
    QObject::connect(notifier, &QSocketNotifier::activated, application, [reader = fds[0]] {
        char bytes[64];
        while (::read(reader, bytes, sizeof bytes) > 0) {
        }
        RequestEnd();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        ::sigaction(signal, &action, nullptr);
    }
}

AnswerOnEndRequest::AnswerOnEndRequest(std::function<void()> answer) {
    TheState().waitingDialogs.push_back(std::move(answer));
    if (EndRequested()) {
        AnswerWaitingDialog();
    }
}

AnswerOnEndRequest::~AnswerOnEndRequest() {
    TheState().waitingDialogs.pop_back();
}

RunInProgress::RunInProgress() {
    ++TheState().runs;
}

RunInProgress::~RunInProgress() {
    if (--TheState().runs == 0 && TheState().requested) {
        DeliverSoon();
    }
}

}  // namespace platform
