/*
 * Restores backups for the files selected in a list. The selection is first reduced to distinct
 * file names, then the run's folder is opened, and each file is restored in a retry step of its
 * own. Outcomes that leave a file alone are gathered and told after the loop, so they do not
 * interrupt the run.
 */
#include "commands/restore_command.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/names.h"
#include "prompt/prompt.h"
#include "trim/restore_backup.h"
#include "trim/run_folder.h"

namespace Code {

namespace {

constexpr const char* kTitle = "Restore from backup";

// The files the selection stands for, each once, in list order.
std::vector<std::string> SelectedFiles(const platform::FileList& File1) {
    std::vector<std::string> files;
    const std::int32_t entryCount = File1.ListCount();
    for (std::int32_t entryIndex = 0; entryIndex < entryCount; ++entryIndex) {
        if (!File1.Selected(entryIndex)) {
            continue;
        }
        std::string file = RestoredName(File1.List(entryIndex));
        // Selecting both a file and its backup gives the same name twice; the search keeps the
        // first and so the list order.
        if (std::find(files.begin(), files.end(), file) == files.end()) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

void TellLeftAlone(const std::string& why, const std::vector<std::string>& files) {
    // An empty list shows no dialog, so the caller need not check.
    if (files.empty()) {
        return;
    }
    std::string text = why;
    for (const auto& file : files) {
        text += "\r\n" + platform::DisplayName(file);
    }
    platform::ShowMessage(text, kTitle, platform::DialogButtons::Ok);
}

}  // namespace

void RestoreSelection(platform::FileList& File1) {
    const std::vector<std::string> files = SelectedFiles(File1);
    if (files.empty()) {
        platform::ShowMessage("You haven't selected any files", "Duh!",
                              platform::DialogButtons::Ok);
        return;
    }
    // Optional, so that it can be built inside the retry step yet live until the function returns,
    // past the last RestoreFile.
    std::optional<RunFolderScope> runFolder;
    if (!RetryStep([&] { runFolder.emplace(); })) {
        return;
    }
    std::vector<std::string> noBackup;
    std::vector<std::string> noExchange;
    bool restored = false;
    for (const auto& file : files) {
        // The result is dropped on purpose: a file given up on lands in neither list and the loop
        // goes on. An outcome is noted only once RestoreFile has returned, so a try that throws
        // adds nothing.
        RetryStep([&] {
            switch (RestoreFile(file)) {
                case RestoreOutcome::Restored:
                    restored = true;
                    break;
                case RestoreOutcome::NoBackup:
                    noBackup.push_back(file);
                    break;
                case RestoreOutcome::NoExchange:
                    noExchange.push_back(file);
                    break;
            }
        });
    }
    TellLeftAlone("These files have no backup and were left as they are:\r\n", noBackup);
    TellLeftAlone(
        "The file system of these files cannot swap two names in one step, so their backups "
        "were not put back and both are as they were:\r\n",
        noExchange);
    // One restored file is enough for this dialog, even when others were left alone; with none
    // restored it does not appear.
    if (restored) {
        platform::ShowMessage("Done", "Done!", platform::DialogButtons::Ok);
    }
}

}  // namespace Code
