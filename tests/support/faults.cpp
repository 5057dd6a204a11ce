// The live fault seam of the test programs: the plans that FailAt, KillAt and ActAt make, which
// the file services meet through PlannedErrno (see platform/seams.h).

#include "platform/faults.h"

#include <csignal>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::faults {

namespace {

struct Plan {
    Step step;
    int errnoValue;
    int callsToPass;
    bool kill = false;
    std::function<void()> action = {};
};

std::vector<Plan>& Plans() {
    static std::vector<Plan> plans;
    return plans;
}

// Copies may run in several threads at once, each passing its steps here.
std::mutex& PlansLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void FailAt(Step step, int errnoValue, int callsToPass, std::function<void()> first) {
    const std::lock_guard hold(PlansLock());
    Plans().push_back({step, errnoValue, callsToPass, false, std::move(first)});
}

void KillAt(Step step, int callsToPass) {
    const std::lock_guard hold(PlansLock());
    Plans().push_back({step, 0, callsToPass, true});
}

void ActAt(Step step, std::function<void()> action, int callsToPass) {
    const std::lock_guard hold(PlansLock());
    Plans().push_back({step, 0, callsToPass, false, std::move(action)});
}

void Clear() {
    const std::lock_guard hold(PlansLock());
    Plans().clear();
}

int PlannedErrno(Step step) {
    std::unique_lock hold(PlansLock());
    auto& plans = Plans();
    for (auto it = plans.begin(); it != plans.end(); ++it) {
        if (it->step != step) {
            continue;
        }
        if (it->callsToPass > 0) {
            --it->callsToPass;
            continue;
        }
        if (it->kill) {
            ::raise(SIGKILL);
        }
        const int errnoValue = it->errnoValue;
        const std::function<void()> action = std::move(it->action);
        plans.erase(it);
        hold.unlock();  // the action may plan faults of its own
        if (action) {
            action();
        }
        return errnoValue;
    }
    return 0;
}

}  // namespace platform::faults
