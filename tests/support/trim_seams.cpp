// The live seams of the trim, linked into the test programs that set how many files a run
// copies at once and whether its turns wait for the copies ahead, in place of the program's
// answers (see platform/seams.h).

#include <atomic>

#include "trim/ahead_copies.h"

namespace Code {

namespace {

std::atomic<int>& FilesAtOnceCount() {
    static std::atomic<int> count{0};
    return count;
}

std::atomic<bool>& AheadFirst() {
    static std::atomic<bool> first{false};
    return first;
}

}  // namespace

void SetCopiesAheadFirst(bool first) {
    AheadFirst().store(first);
}

bool CopiesAheadFirstSet() {
    return AheadFirst().load();
}

void SetFilesAtOnce(int count) {
    FilesAtOnceCount().store(count);
}

int FilesAtOnceSet() {
    return FilesAtOnceCount().load();
}

}  // namespace Code
