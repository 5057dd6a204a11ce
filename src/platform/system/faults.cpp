#include "platform/faults.h"

#include <csignal>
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

}  // namespace

void FailAt(Step step, int errnoValue, int callsToPass) {
    Plans().push_back({step, errnoValue, callsToPass});
}

void KillAt(Step step, int callsToPass) {
    Plans().push_back({step, 0, callsToPass, true});
}

void ActAt(Step step, std::function<void()> action, int callsToPass) {
    Plans().push_back({step, 0, callsToPass, false, std::move(action)});
}

void Clear() {
    Plans().clear();
}

int PlannedErrno(Step step) {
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
