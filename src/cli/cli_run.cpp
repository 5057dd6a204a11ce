#include "cli/cli_run.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_options.h"
#include "cli/failure_text.h"
#include "cli/help.h"
#include "cli/progress_line.h"
#include "cli/shell_name.h"
#include "platform/command_line.h"
#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/folder.h"
#include "platform/folder_listing.h"
#include "platform/identity.h"
#include "platform/stop_signals.h"
#include "prompt/prompt.h"
#include "trim/ahead_copies.h"
#include "trim/run_folder.h"
#include "trim/trim.h"
#include "trim/trim_steps.h"

namespace Code {

namespace {

constexpr int kUsage = 2;

// With no one to ask, every question a failure raises gets the answer Cancel (No to ending
// the program), as the user at the window would give to let the file be and go on. The first
// failure of each file is kept to be told: a prompt is asked from within the handler of the
// failure, so that failure is the exception being handled.
class CancelEveryPrompt {
public:
    CancelEveryPrompt() {
        platform::SetDialogResponder([this](const platform::DialogRequest& request) {
            asked_ = true;
            if (!first_) {
                first_ = std::current_exception();
            }
            switch (request.buttons) {
                case platform::DialogButtons::RetryCancel:
                    return platform::PromptAnswer::Cancel;
                case platform::DialogButtons::YesNo:
                case platform::DialogButtons::YesNoDefaultNo:
                    return platform::PromptAnswer::No;
                case platform::DialogButtons::Ok:
                    break;
            }
            return platform::PromptAnswer::Ok;
        });
    }
    ~CancelEveryPrompt() { platform::SetDialogResponder({}); }
    CancelEveryPrompt(const CancelEveryPrompt&) = delete;
    CancelEveryPrompt& operator=(const CancelEveryPrompt&) = delete;

    // Whether a failure was answered since the last call, and which.
    bool Take(std::exception_ptr& failure) {
        const bool failed = asked_ || first_;
        failure = std::exchange(first_, nullptr);
        asked_ = false;
        return failed;
    }

private:
    std::exception_ptr first_;
    bool asked_ = false;
};

std::string Outcome(const TrimReport& report, std::int32_t cropLength, bool dryRun) {
    const std::string before = std::to_string(report.lengthBefore);
    const std::string after = std::to_string(report.lengthAfter);
    switch (report.outcome) {
        case TrimAborted:
            return std::string(dryRun ? "would be left" : "left") +
                   " as it is: not longer than the skip count (" + before + " bytes)";
        case TrimNotCropped:
            return std::string(dryRun ? "would be trimmed" : "trimmed") + " from " + before +
                   " to " + after + " bytes, not cropped: fewer than " +
                   std::to_string(cropLength) + " bytes were left";
        default:
            return std::string(dryRun ? "would be trimmed" : "trimmed") + " from " + before +
                   " to " + after + " bytes";
    }
}

// What the file would become, found as the trim would find it, with nothing changed.
TrimReport Foresee(const platform::Folder& folder, const GivenFile& file,
                   const CliOptions& options) {
    const auto source = folder.OpenLocked(file.name);
    std::int32_t cropLength = options.cropLength;
    std::int64_t count = 0;
    const TrimOutcome outcome =
        PlanTrim(source.LengthAtOpen(), options.skipCount, cropLength, count);
    return {outcome, source.LengthAtOpen(), outcome == TrimAborted ? source.LengthAtOpen() : count};
}

class Run {
public:
    explicit Run(const CliOptions& options)
        : options_(options),
          showProgress_(!options.quiet && platform::StandardErrorIsTerminal()),
          progress_(showProgress_, showProgress_ ? TotalBytes(options) : 0) {
        SetTrimProgress([this](std::int64_t done, std::int64_t toCopy) {
            progress_.Update(before_ + Share(done, toCopy) + AheadShare(1));
            if (platform::StopSignal() != 0 && done < toCopy) {
                platform::Raise(platform::err::UserInterrupt);
            }
        });
    }
    ~Run() { SetTrimProgress({}); }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Trims every file in turn until a signal stops the run; returns the exit status.
    int TrimAll() {
        for (std::size_t index = 0; index < options_.files.size(); ++index) {
            if (platform::StopSignal() != 0) {
                break;
            }
            const std::string& path = options_.files[index];
            const GivenFile file = SplitGiven(path);
            length_ = showProgress_ ? platform::ListedLength(path) : 0;
            if (!TrimOne(index, file)) {
                break;
            }
            before_ += length_;
        }
        ahead_.reset();
        progress_.Clear();
        if (const int signal = platform::StopSignal(); signal != 0) {
            return 128 + signal;
        }
        return failed_ ? 1 : 0;
    }

private:
    static std::int64_t TotalBytes(const CliOptions& options) {
        std::int64_t total = 0;
        for (const auto& path : options.files) {
            total += platform::ListedLength(path);
        }
        return total;
    }

    std::int64_t Share(std::int64_t done, std::int64_t toCopy) const {
        if (toCopy <= 0) {
            return 0;
        }
        return static_cast<std::int64_t>(
            static_cast<double>(std::clamp(done, std::int64_t{0}, toCopy)) /
            static_cast<double>(toCopy) * static_cast<double>(length_));
    }

    // The bytes copied ahead so far of the files from `offset` after the one at work on.
    std::int64_t AheadShare(std::size_t offset) const {
        return ahead_ ? ahead_->CopiedShare(index_ - aheadFirst_ + offset, aheadLengths_) : 0;
    }

    // The run's folder for the file at `index`: the one open already when the file lies there
    // too, else that folder opened afresh, and the files given after it in that folder copied
    // ahead. A dry run only looks into it.
    bool EnterFolder(std::size_t index, const GivenFile& file) {
        if (folderPath_ == file.folder) {
            return true;
        }
        ahead_.reset();
        folder_.reset();
        lookedInto_.reset();
        folderPath_.reset();
        if (!RetryStep([&] {
                if (options_.dryRun) {
                    lookedInto_.emplace(platform::Folder::Open(file.folder));
                } else {
                    folder_.emplace(file.folder);
                }
            })) {
            return false;
        }
        folderPath_ = file.folder;
        if (!options_.dryRun) {
            CopyAhead(index, file.folder);
        }
        return true;
    }

    void CopyAhead(std::size_t first, const std::string& folder) {
        // Room for the names made once, and the lengths kept only for the progress line: in a
        // run of many small files, what is kept of each file is most of the memory.
        std::vector<std::string> names;
        names.reserve(options_.files.size() - first);
        aheadLengths_.clear();
        for (std::size_t index = first; index < options_.files.size(); ++index) {
            GivenFile given = SplitGiven(options_.files[index]);
            if (given.folder != folder) {
                break;
            }
            names.push_back(std::move(given.name));
            if (showProgress_) {
                aheadLengths_.push_back(platform::ListedLength(options_.files[index]));
            }
        }
        aheadFirst_ = first;
        ahead_.emplace(names, options_.skipCount, options_.cropLength, FilesAtOnce(RunFolder()));
    }

    // False when a signal stopped the run inside the file, which is then as it was.
    bool TrimOne(std::size_t index, const GivenFile& file) {
        index_ = index;
        std::optional<TrimReport> report;
        platform::ErrorNumber failure = 0;
        if (file.name.empty() || file.name == "." || file.name == "..") {
            try {
                platform::RaiseErrno(EISDIR, file.name, platform::Action::Open);
            } catch (const platform::Error&) {
                Tell(file, true, std::current_exception(), report);
            }
            return true;
        }
        std::optional<NewContent> made;
        const bool entered = EnterFolder(index, file);
        if (entered && !TakeTurn(made)) {
            return false;
        }
        if (entered) {
            RetryStep(
                [&] {
                    TrimReport done;
                    if (options_.dryRun) {
                        done = Foresee(*lookedInto_, file, options_);
                    } else if (made) {
                        // Closed whatever comes, so that a retry can open the file again.
                        NewContent ahead = std::move(*made);
                        made.reset();
                        std::string fileName = file.name;
                        std::int32_t cropLength = options_.cropLength;
                        ProcessFile(fileName, ahead, cropLength, TrimCheck{}, &done);
                    } else {
                        std::string fileName = file.name;
                        std::int32_t skipCount = options_.skipCount;
                        std::int32_t cropLength = options_.cropLength;
                        ProcessFile(fileName, skipCount, cropLength, &done);
                    }
                    report = done;
                },
                {platform::err::UserInterrupt}, &failure);
        }
        if (!report && failure == platform::err::UserInterrupt) {
            return false;
        }
        // A failure answered on the way may still leave the file as its log line says (an old
        // backup that stayed, beside a file too short to trim): both are told.
        std::exception_ptr answered;
        const bool failed = prompts_.Take(answered) || !report;
        Tell(file, failed, answered, report);
        return true;
    }

    // Waits for the file at work's copy made ahead, if any; false when a signal stopped it.
    bool TakeTurn(std::optional<NewContent>& made) {
        if (!ahead_) {
            return true;
        }
        const auto turn = ahead_->Take(index_ - aheadFirst_, made, [this] {
            progress_.Update(before_ + AheadShare(0));
            if (platform::StopSignal() != 0) {
                ahead_->Stop();
            }
        });
        return turn != AheadCopies::Turn::Stopped;
    }

    void Tell(const GivenFile& file, bool failed, const std::exception_ptr& failure,
              const std::optional<TrimReport>& report) {
        progress_.Clear();
        if (report && !options_.quiet) {
            platform::WriteStandardOutput(ShellName(file.path) + ": " +
                                          Outcome(*report, options_.cropLength, options_.dryRun) +
                                          "\n");
        }
        if (failed) {
            failed_ = true;
            platform::WriteStandardError("pelbo: " + ShellName(file.path) + ": " +
                                         FailureText(file, failure) + "\n");
        }
    }

    const CliOptions& options_;
    const bool showProgress_;
    ProgressLine progress_;
    CancelEveryPrompt prompts_;
    std::optional<RunFolderScope> folder_;
    std::optional<platform::Folder> lookedInto_;
    std::optional<std::string> folderPath_;
    std::optional<AheadCopies> ahead_;  // the files of the folder entered last
    std::vector<std::int64_t> aheadLengths_;
    std::size_t aheadFirst_ = 0;  // the index of the first of them
    std::size_t index_ = 0;       // the file at work
    std::int64_t before_ = 0;     // the bytes of the files done
    std::int64_t length_ = 0;     // the bytes of the file at work
    bool failed_ = false;
};

}  // namespace

int RunCommandLine(int argc, const char* const* argv) {
    const CliRequest request = ReadCliRequest(argc, argv);
    switch (request.kind) {
        case CliRequest::Kind::Help:
            platform::WriteStandardOutput(HelpText());
            return 0;
        case CliRequest::Kind::Version:
            platform::WriteStandardOutput(std::string("pelbo ") + platform::ProgramVersion + "\n");
            return 0;
        case CliRequest::Kind::Wrong:
            platform::WriteStandardError("pelbo: " + request.problem +
                                         "\nTry 'pelbo --help' for more information.\n");
            return kUsage;
        case CliRequest::Kind::Trim:
            break;
    }
    platform::WatchStopSignals();
    Run run(request.options);
    return run.TrimAll();
}

}  // namespace Code
