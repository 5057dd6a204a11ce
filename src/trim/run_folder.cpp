#include "trim/run_folder.h"

namespace Code {

namespace {

std::optional<platform::Folder>& Held() {
    static std::optional<platform::Folder> folder;
    return folder;
}

}  // namespace

const platform::Folder& RunFolder() {
    static const platform::Folder current = platform::Folder::Current();
    return Held() ? *Held() : current;
}

RunFolderScope::RunFolderScope() {
    Held().emplace(platform::Folder::Open("."));
}

RunFolderScope::~RunFolderScope() {
    Held().reset();
}

}  // namespace Code
