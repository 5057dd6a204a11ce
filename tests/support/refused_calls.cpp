/*
 * Turns a list of refused calls into a seccomp filter and runs a body under it in a forked child,
 * so the parent's own calls stay unfiltered. Install checks the architecture first, then adds one
 * block of instructions per refusal and a final allow. The kernel runs these from the top for each
 * system call, so the first refusal that matches decides.
 */
#include "support/refused_calls.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

namespace testing_support {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t kArchitecture = 0;
#endif

sock_filter Load(std::uint32_t offset) {
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offset);
}

sock_filter Return(std::uint32_t action) {
    return BPF_STMT(BPF_RET | BPF_K, action);
}

bool Install(const std::vector<RefusedCall>& refusals) {
    // Jump offsets count instructions to skip: the expected architecture steps over the allow,
    // another one gets it, since call numbers differ between architectures.
    std::vector<sock_filter> program = {
        Load(offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 1, 0),
        Return(SECCOMP_RET_ALLOW),
    };
    for (const auto& refusal : refusals) {
        const bool byArgument = refusal.argument >= 0 && refusal.argument < 6;
        program.push_back(Load(offsetof(seccomp_data, nr)));
        // Another call number jumps to the next block: past the return alone (1), or past the
        // argument's load, its test and the return (3).
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                                   static_cast<std::uint32_t>(refusal.number), 0,
                                   static_cast<std::uint8_t>(byArgument ? 3 : 1)));
        if (byArgument) {
            // The low half of the argument, on these little-endian machines.
            program.push_back(Load(static_cast<std::uint32_t>(
                offsetof(seccomp_data, args) +
                static_cast<std::size_t>(refusal.argument) * sizeof(std::uint64_t))));
            program.push_back(BPF_JUMP(BPF_JMP | (refusal.anyBit ? BPF_JSET : BPF_JEQ) | BPF_K,
                                       refusal.value, 0, 1));
        }
        program.push_back(Return(SECCOMP_RET_ERRNO |
                                 (static_cast<std::uint32_t>(refusal.error) & SECCOMP_RET_DATA)));
    }
    program.push_back(Return(SECCOMP_RET_ALLOW));
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    // Without privileges the kernel takes a filter only once no_new_privs is set, so that call
    // comes first.
    return kArchitecture != 0 && ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

}  // namespace

int WithRefusedCalls(const std::vector<RefusedCall>& refusals, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(Install(refusals) ? body() : kNoFilter);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : kChildDied;
}

}  // namespace testing_support
