// The live seam of the trim, linked into the test programs that set how many files a run
// copies at once, in place of the program's answer (see platform/seams.h).

#include <atomic>

#include "trim/ahead_copies.h"

namespace Code {

namespace {

std::atomic<int>& FilesAtOnceCount() {
    static std::atomic<int> count{0};
    return count;
}

}  // namespace

void SetFilesAtOnce(int count) {
    FilesAtOnceCount().store(count);
}

int FilesAtOnceSet() {
    return FilesAtOnceCount().load();
}

}  // namespace Code
