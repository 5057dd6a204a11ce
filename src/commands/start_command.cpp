#include "commands/start_command.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/folder_listing.h"
#include "platform/names.h"
#include "platform/numbers.h"
#include "platform/progress.h"
#include "prompt/prompt.h"
#include "trim/ahead_copies.h"
#include "trim/run_folder.h"
#include "trim/trim.h"
#include "trim/trim_steps.h"

namespace Code {

namespace {

// Says that the field `label` needs a whole number from `least`, not what it holds.
void SayNotANumber(const std::string& label, const std::string& least, const std::string& text) {
    platform::ShowMessage("\"" + label + "\" needs a whole number from " + least +
                              " to 2147483647, not \"" + text + "\".",
                          "Pelbo", platform::DialogButtons::Ok, platform::DialogIcon::Critical);
}

// Says what is wrong with the first field that does not hold a fitting number; false then.
bool FieldsHoldNumbers(const platform::TextField& txtStart, const platform::TextField& txtLength) {
    const auto skipCount = FieldNumber(txtStart.Text());
    if (!skipCount || *skipCount < 0) {
        SayNotANumber("Skip bytes before number", "0", txtStart.Text());
        return false;
    }
    if (!FieldNumber(txtLength.Text())) {
        SayNotANumber("Crop file length to", "-2147483648", txtLength.Text());
        return false;
    }
    return true;
}

// The share of a file's length that `done` of the `toCopy` bytes of its copy stand for.
std::int64_t ShareOf(std::int64_t length, std::int64_t done, std::int64_t toCopy) {
    if (toCopy <= 0) {
        return 0;
    }
    const double share = static_cast<double>(std::clamp<std::int64_t>(done, 0, toCopy)) /
                         static_cast<double>(toCopy);
    return static_cast<std::int64_t>(share * static_cast<double>(length));
}

// Keeps the progress window told of the bytes of the whole run, for as long as it lives: every
// file counts with its length at the start of the run, a file whose copy is under way with the
// share of it done. Once the user has pressed Cancel, the copy of the file at work stops with 18
// "User interrupt occurred", and the trim puts that file back as it was.
class ProgressReport {
public:
    ProgressReport(platform::ProgressWindow& window, std::vector<std::int64_t> lengths,
                   const AheadCopies& ahead)
        : window_(window), lengths_(std::move(lengths)), ahead_(ahead) {
        for (const std::int64_t length : lengths_) {
            total_ += length;
        }
        SetTrimProgress([this](std::int64_t done, std::int64_t toCopy) {
            window_.SetBytes(before_ + ShareOf(lengths_[file_], done, toCopy) +
                                 ahead_.CopiedShare(file_ + 1, lengths_),
                             total_);
            if (window_.Cancelled() && done < toCopy) {
                platform::Raise(platform::err::UserInterrupt);
            }
        });
    }
    ~ProgressReport() { SetTrimProgress({}); }
    ProgressReport(const ProgressReport&) = delete;
    ProgressReport& operator=(const ProgressReport&) = delete;

    void StartFile(std::size_t file) { file_ = file; }
    // While the file at work waits for its copy.
    void Show() { window_.SetBytes(before_ + ahead_.CopiedShare(file_, lengths_), total_); }
    void EndFile() {
        before_ += lengths_[file_];
        window_.SetBytes(before_, total_);
    }

private:
    platform::ProgressWindow& window_;
    std::vector<std::int64_t> lengths_;
    const AheadCopies& ahead_;
    std::int64_t total_ = 0;
    std::int64_t before_ = 0;  // the lengths of the files done
    std::size_t file_ = 0;
};

// A selected file as the file list showed it.
struct ListedFile {
    std::string name;
    std::optional<platform::FileState> state;
};

// Whether a file that is no longer what the list showed is to be trimmed all the same. Its
// backup would then take what the file holds now, in place of what it may hold of the
// original: No unless the user says otherwise.
bool TrimAgainAllowed(const std::string& fileName) {
    const std::string shown = platform::DisplayName(fileName);
    return platform::ShowMessage(
               "\"" + shown +
                   "\" has changed since the file list was read: it may have been trimmed "
                   "already, by this or another run.\r\n\r\nTrim it again? Its backup \"" +
                   shown + ".bak\" would then be replaced by what \"" + shown + "\" holds now.",
               "Trim again",
               platform::DialogButtons::YesNoDefaultNo) == platform::PromptAnswer::Yes;
}

// Trims one file, with its new content when it was written ahead; a failure, after which the
// file is as it was, is offered for retry, which takes the ordinary way. False when the user
// stopped the run inside the file.
bool ProcessWithRetry(const ListedFile& file, std::optional<NewContent> made,
                      const platform::TextField& txtStart, const platform::TextField& txtLength) {
    // The run's own log grows by the lines of this run and any other: as long as it is the
    // file the list showed, that is no change to ask about.
    const TrimCheck asListed = [&](const platform::FileState& found, bool isTheLog) {
        const bool asShown =
            found == file.state || (isTheLog && file.state && found.id == file.state->id);
        return asShown || TrimAgainAllowed(file.name);
    };
    platform::ErrorNumber failure = 0;
    const bool done = RetryStep(
        [&] {
            // Read afresh for each try: the trim sets the crop length to 0 for a file too short.
            std::int32_t skipCount = FieldNumber(txtStart.Text()).value();
            std::int32_t cropLength = FieldNumber(txtLength.Text()).value();
            std::string fileName = file.name;
            if (made) {
                // Closed whatever comes, so that a retry can open and lock the file again.
                NewContent ahead = std::move(*made);
                made.reset();
                ProcessFile(fileName, ahead, cropLength, asListed);
            } else {
                ProcessFile(fileName, skipCount, cropLength, asListed);
            }
        },
        {platform::err::UserInterrupt}, &failure);
    return done || failure != platform::err::UserInterrupt;
}

// Hands the files to ProcessFile in list order, until the user stops the run; several are
// copied at once ahead of their turn.
void ProcessEntries(const std::vector<ListedFile>& files, const platform::TextField& txtStart,
                    const platform::TextField& txtLength) {
    std::vector<std::int64_t> lengths;
    std::vector<std::string> names;
    lengths.reserve(files.size());
    names.reserve(files.size());
    for (const auto& file : files) {
        lengths.push_back(platform::ListedLength(file.name));
        names.push_back(file.name);
    }
    platform::ProgressWindow progress("Pelbo");
    AheadCopies ahead(names, FieldNumber(txtStart.Text()).value(),
                      FieldNumber(txtLength.Text()).value(), FilesAtOnce(RunFolder()));
    ProgressReport report(progress, std::move(lengths), ahead);
    const auto fileCount = static_cast<std::int64_t>(files.size());
    for (std::size_t file = 0; file < files.size(); ++file) {
        progress.StartFile(static_cast<std::int64_t>(file) + 1, fileCount, files[file].name);
        if (progress.StopBeforeNextFile()) {
            break;
        }
        report.StartFile(file);
        std::optional<NewContent> made;
        const auto turn = ahead.Take(file, made, [&] {
            report.Show();
            if (progress.Cancelled()) {
                ahead.Stop();
            }
        });
        if (turn == AheadCopies::Turn::Stopped ||
            !ProcessWithRetry(files[file], std::move(made), txtStart, txtLength)) {
            break;
        }
        report.EndFile();
    }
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
    std::vector<ListedFile> files;
    const std::int32_t entryCount = File1.ListCount();
    for (std::int32_t entryIndex = 0; entryIndex < entryCount; ++entryIndex) {
        if (File1.Selected(entryIndex)) {
            files.push_back({File1.List(entryIndex), File1.ListedState(entryIndex)});
        }
    }
    if (files.empty()) {
        platform::ShowMessage("You haven't selected any files", "Duh!",
                              platform::DialogButtons::Ok);
        return;
    }
    if (!FieldsHoldNumbers(txtStart, txtLength)) {
        return;
    }
    // The folder is held open for the run, so all its names are looked up in that one folder.
    std::optional<RunFolderScope> runFolder;
    if (!RetryStep([&] { runFolder.emplace(); })) {
        return;
    }
    // A run the user stopped ends with the same dialog as one that went through.
    ProcessEntries(files, txtStart, txtLength);
    platform::ShowMessage("Done", "Done!", platform::DialogButtons::Ok);
}

}  // namespace Code
