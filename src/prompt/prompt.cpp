/*
 * Runs steps that may throw platform::Error and turns each failure into a question to the user.
 * RetryStep repeats a step for as long as ErrorPrompt answers Retry, and RemoveFile is a deletion
 * run that way. The one piece of shared state is the handler that ErrorPrompt calls before the
 * program ends.
 */
#include "prompt/prompt.h"

#include "platform/program.h"

namespace Code {

namespace {

// A static inside the function is built on first use, so the handler can be set at any point of
// start-up; until then it is empty.
std::function<void()>& ShutDownHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void SetShutDownHandler(std::function<void()> handler) {
    ShutDownHandler() = std::move(handler);
}

bool IsFileError(ErrorNumber errNum) {
    // 59 and 67 fall in the gaps, so they get the Yes/No question and no retry, while 58 and 60
    // can be retried.
    return (errNum >= 52 && errNum <= 58) || (errNum >= 60 && errNum <= 66) ||
           (errNum >= 68 && errNum <= 76);
}

PromptAnswer ErrorPrompt(const ErrorNumber& errNum) {
    const std::string lineBreak = "\r\n";
    const std::string description = platform::ErrorDescription(errNum);
    if (IsFileError(errNum)) {
        const auto answer = platform::ShowMessage(description, "Error# " + std::to_string(errNum),
                                                  platform::DialogButtons::RetryCancel,
                                                  platform::DialogIcon::Critical);
        return answer == PromptAnswer::Retry ? PromptAnswer::Retry : PromptAnswer::Cancel;
    }
    const std::string text = "An unexpected error has occured." + lineBreak +
                             "Do you wish to terminate this application?" + lineBreak +
                             "Error#: " + std::to_string(errNum) + lineBreak +
                             "Description:   " + description;
    const auto answer = platform::ShowMessage(
        text, "Unexpected Error", platform::DialogButtons::YesNo, platform::DialogIcon::Critical);
    if (answer == PromptAnswer::Yes) {
        // Calling an empty std::function would throw; with no handler set, control goes straight
        // to EndProgram.
        if (ShutDownHandler()) {
            ShutDownHandler()();
        }
        platform::EndProgram();
    }
    // A No keeps the program running but gives up the failed step, since RetryStep goes on only
    // after Retry.
    return PromptAnswer::Cancel;
}

bool RetryStep(const std::function<void()>& step, std::initializer_list<ErrorNumber> quiet,
               ErrorNumber* failure) {
    for (;;) {
        try {
            // A retry runs the whole step from its start, so a step must bear being repeated.
            // Exceptions other than platform::Error pass through to the caller.
            step();
            return true;
        } catch (const platform::Error& error) {
            // Written on every failed try, even one that a retry then makes good, so it means
            // something only when the result is false.
            if (failure != nullptr) {
                *failure = error.Number();
            }
            for (const auto number : quiet) {
                if (error.Number() == number) {
                    return false;
                }
            }
            if (ErrorPrompt(error.Number()) != PromptAnswer::Retry) {
                return false;
            }
        }
    }
}

void RemoveFile(const platform::Folder& folder, const std::string& fileName,
                const std::function<void()>& beforeEachTry) {
    RetryStep(
        [&] {
            // Both calls form one step, so a FileNotFound from beforeEachTry also ends it quietly,
            // without reaching the deletion.
            if (beforeEachTry) {
                beforeEachTry();
            }
            folder.Delete(fileName);
        },
        {platform::err::FileNotFound});
}

}  // namespace Code
