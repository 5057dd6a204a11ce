#include "platform/faults.h"

#include <csignal>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/errors.h"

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

// Copies made at once call the file services from several threads.
std::mutex& PlansMutex() {
    static std::mutex mutex;
    return mutex;
}

}  // namespace

void FailAt(Step step, int errnoValue, int callsToPass) {
    const std::lock_guard lock(PlansMutex());
    Plans().push_back({step, errnoValue, callsToPass});
}

void KillAt(Step step, int callsToPass) {
    const std::lock_guard lock(PlansMutex());
    Plans().push_back({step, 0, callsToPass, true});
}

void ActAt(Step step, std::function<void()> action, int callsToPass) {
    const std::lock_guard lock(PlansMutex());
    Plans().push_back({step, 0, callsToPass, false, std::move(action)});
}

void Clear() {
    const std::lock_guard lock(PlansMutex());
    Plans().clear();
}

int PlannedErrno(Step step) {
    std::unique_lock lock(PlansMutex());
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
        lock.unlock();  // the action may call the file services itself
        if (action) {
            action();
        }
        return errnoValue;
    }
    return 0;
}

void Check(Step step) {
    if (const int errnoValue = PlannedErrno(step); errnoValue != 0) {
        RaiseErrno(errnoValue);
    }
}

}  // namespace platform::faults
