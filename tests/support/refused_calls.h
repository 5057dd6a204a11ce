#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace testing_support {

// A system call made to fail as a file system or kernel without some feature has it fail.
struct RefusedCall {
    long number;  // SYS_...
    int error;    // the errno it fails with; 0 makes it return 0 without running
    // When `argument` is 0 to 5, only calls whose argument of that place (its low 32 bits)
    // equals `value`, or with `anyBit`, has any of the bits of `value` set.
    int argument = -1;
    std::uint32_t value = 0;
    bool anyBit = false;
};

inline constexpr int kNoFilter = 100;
inline constexpr int kChildDied = 99;

// Runs `body` in a child process whose system calls fail as given (a seccomp filter). Returns
// the body's result (0 = passed), kNoFilter when the machine refuses the filter, kChildDied
// when the child was killed.
int WithRefusedCalls(const std::vector<RefusedCall>& refusals, const std::function<int()>& body);

}  // namespace testing_support
