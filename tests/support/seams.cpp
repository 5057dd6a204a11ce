// The live seams of the platform's system side, linked into the test programs and the
// benchmark in place of the program's answers (see platform/seams.h).

#include "platform/seams.h"

#include <atomic>
#include <utility>

#include "platform/copy_plan.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/program.h"

namespace platform {

namespace {

// Each of these settings is a static inside a function, built at first use, so a setter works even
// during the static initialization of another source file.
std::string& ProgramFolderSet() {
    static std::string path;
    return path;
}

std::vector<std::string>& DrivesNamed() {
    static std::vector<std::string> roots;
    return roots;
}

EndHook& EndProgramHook() {
    static EndHook hook;
    return hook;
}

bool& Ending() {
    static bool ending = false;
    return ending;
}

// Read by copies in any thread.
std::atomic<LargeCopy>& LargeCopySet() {
    static std::atomic<LargeCopy> way = LargeCopy::Splice;
    return way;
}

std::optional<CopyPlan>& CopyPlanSet() {
    static std::optional<CopyPlan> plan;
    return plan;
}

}  // namespace

void OverrideProgramFolder(const std::string& path) {
    ProgramFolderSet() = path;
}

std::optional<std::string> seams::ProgramFolder() {
    // An empty path counts as not set, so overriding with an empty string takes an override back.
    if (ProgramFolderSet().empty()) {
        return std::nullopt;
    }
    return ProgramFolderSet();
}

void OverrideDrives(std::vector<std::string> roots) {
    DrivesNamed() = std::move(roots);
}

std::vector<std::string> seams::Drives() {
    return DrivesNamed();
}

void SetEndProgramHook(EndHook hook) {
    EndProgramHook() = std::move(hook);
    // Setting a hook also clears the flag, so an end seen by one test does not carry over to the
    // next that sets its own.
    Ending() = false;
}

void seams::ProgramEnd() {
    // Raised before the hook runs, so ProgramEnding is true inside the hook and stays true when
    // the hook throws.
    Ending() = true;
    if (EndProgramHook()) {
        EndProgramHook()();
    }
}

bool seams::ProgramEnding() {
    return Ending();
}

void SetLargeCopy(LargeCopy way) {
    LargeCopySet() = way;
}

LargeCopy seams::LargeCopyWay() {
    return LargeCopySet().load();
}

// nullopt takes the forced plan away again.
void SetCopyPlan(std::optional<CopyPlan> plan) {
    CopyPlanSet() = plan;
}

std::optional<CopyPlan> seams::ForcedCopyPlan() {
    return CopyPlanSet();
}

}  // namespace platform
