/*
 * Forks a child that arms the planned kill and runs the work, then reads from the wait status how
 * the child ended.
 */
#include "support/killed_child.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace testing_support {

ChildEnding RunKilledAt(platform::faults::Step step, int callsToPass,
                        const std::function<void()>& work, bool asNobody) {
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups go before the user id, since setuid away from root gives up the right to change
        // them.
        if (asNobody &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(2);
        }
        // Armed after the fork, so the kill can strike only the child.
        platform::faults::KillAt(step, callsToPass);
        try {
            work();
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        return ChildEnding::Killed;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ChildEnding::Finished
                                                         : ChildEnding::Failed;
}

}  // namespace testing_support
