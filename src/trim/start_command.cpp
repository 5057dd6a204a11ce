#include "trim/start_command.h"

#include <vector>

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/progress.h"
#include "prompt/prompt.h"
#include "trim/run_folder.h"
#include "trim/trim.h"

namespace Code {

namespace {

// Says what is wrong with the first field that does not hold a fitting number; false then.
bool FieldsHoldNumbers(const platform::TextField& txtStart, const platform::TextField& txtLength) {
    const auto skipCount = FieldNumber(txtStart.Text());
    if (!skipCount || *skipCount < 0) {
        platform::ShowMessage(
            "\"Skip bytes before number\" needs a whole number from 0 to "
            "2147483647, not \"" +
                txtStart.Text() + "\".",
            "Pelbo", platform::DialogButtons::Ok, platform::DialogIcon::Critical);
        return false;
    }
    if (!FieldNumber(txtLength.Text())) {
        platform::ShowMessage(
            "\"Crop file length to\" needs a whole number from -2147483648 to "
            "2147483647, not \"" +
                txtLength.Text() + "\".",
            "Pelbo", platform::DialogButtons::Ok, platform::DialogIcon::Critical);
        return false;
    }
    return true;
}

// Keeps the progress window told of the bytes of the file at work, for as long as it lives.
class ProgressReport {
public:
    explicit ProgressReport(platform::ProgressWindow& window) {
        SetTrimProgress(
            [&window](std::int64_t done, std::int64_t total) { window.SetBytes(done, total); });
    }
    ~ProgressReport() { SetTrimProgress({}); }
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;
};

// Trims one file; a failure, after which the file is as it was, is offered for retry.
void ProcessWithRetry(std::string& fileName, const platform::TextField& txtStart,
                      const platform::TextField& txtLength) {
    RetryStep([&] {
        // Read afresh for each try: TrimFile sets the crop length to 0 for a file too short.
        std::int32_t skipCount = FieldNumber(txtStart.Text()).value();
        std::int32_t cropLength = FieldNumber(txtLength.Text()).value();
        ProcessFile(fileName, skipCount, cropLength);
    });
}

// Hands the entries to ProcessFile in list order, until the user stops the run; returns how
// many were handed.
std::int64_t ProcessEntries(const platform::FileList& File1,
                            const std::vector<std::int32_t>& entries,
                            const platform::TextField& txtStart,
                            const platform::TextField& txtLength) {
    if (entries.empty()) {
        return 0;
    }
    platform::ProgressWindow progress("Pelbo");
    const ProgressReport report(progress);
    const auto fileCount = static_cast<std::int64_t>(entries.size());
    std::int64_t handedCount = 0;
    for (const std::int32_t entryIndex : entries) {
        if (progress.Cancelled()) {
            break;
        }
        std::string fileName = File1.List(entryIndex);
        progress.StartFile(handedCount + 1, fileCount, fileName);
        ProcessWithRetry(fileName, txtStart, txtLength);
        ++handedCount;
    }
    return handedCount;
}

}  // namespace

std::optional<std::int32_t> FieldNumber(const std::string& text) {
    try {
        return platform::ParseLong(text);
    } catch (const platform::Error&) {
        return std::nullopt;
    }
}

void ProcessSelection(platform::FileList& File1, platform::TextField& txtStart,
                      platform::TextField& txtLength) {
    std::vector<std::int32_t> selected;
    const std::int32_t entryCount = File1.ListCount();
    for (std::int32_t entryIndex = 0; entryIndex < entryCount; ++entryIndex) {
        if (File1.Selected(entryIndex)) {
            selected.push_back(entryIndex);
        }
    }
    if (!selected.empty() && !FieldsHoldNumbers(txtStart, txtLength)) {
        return;
    }
    // The folder is held open for the run, so all its names are looked up in that one folder.
    std::optional<RunFolderScope> runFolder;
    if (!selected.empty() && !RetryStep([&] { runFolder.emplace(); })) {
        return;
    }
    const std::int64_t handedCount = ProcessEntries(File1, selected, txtStart, txtLength);
    if (handedCount != 0) {
        platform::ShowMessage("Done", "Done!", platform::DialogButtons::Ok);
    } else {
        platform::ShowMessage("You haven't selected any files", "Duh!",
                              platform::DialogButtons::Ok);
    }
}

}  // namespace Code
