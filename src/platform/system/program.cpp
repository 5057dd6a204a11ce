#include "platform/program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace platform {

namespace {

std::string& ProgramFolderOverride() {
    static std::string path;
    return path;
}

bool& Installed() {
    static bool installed = false;
    return installed;
}

EndHook& EndProgramHook() {
    static EndHook hook;
    return hook;
}

bool& Ending() {
    static bool ending = false;
    return ending;
}

}  // namespace

std::string ProgramFolder() {
    if (!ProgramFolderOverride().empty()) {
        return ProgramFolderOverride();
    }
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path().string() : program.parent_path().string();
}

void OverrideProgramFolder(const std::string& path) {
    ProgramFolderOverride() = path;
}

bool InstalledProgram() {
    return Installed();
}

void SetInstalledProgram(bool installed) {
    Installed() = installed;
}

void SetEndProgramHook(EndHook hook) {
    EndProgramHook() = std::move(hook);
    Ending() = false;
}

bool ProgramEnding() {
    return Ending();
}

void EndProgram() {
    Ending() = true;
    if (EndProgramHook()) {
        EndProgramHook()();
    }
    // Every file the program writes goes straight to the OS, so nothing is left to flush but
    // the C streams; the process's end closes every descriptor and window.
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}

}  // namespace platform
