#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/dialogs.h"
#include "platform/errors.h"
#include "platform/folder.h"

namespace Code {

using platform::ErrorNumber;
using platform::PromptAnswer;

// Whether `errNum` is a file or device error, which the user may retry.
bool IsFileError(ErrorNumber errNum);

// Asks the user about a failure: Retry/Cancel for a file error, otherwise whether to end the
// program. Returns Retry or Cancel; a Yes to ending the program does not return.
PromptAnswer ErrorPrompt(const ErrorNumber& errNum);

// Runs one step of a procedure whose failures go to ErrorPrompt: Retry runs the step again,
// any other answer gives it up, and a number in `quiet` gives it up without a dialog. Returns
// whether the step was done; `failure`, when given, gets the number that ended it otherwise.
bool RetryStep(const std::function<void()>& step, std::initializer_list<ErrorNumber> quiet = {},
               ErrorNumber* failure = nullptr);

// Deletes `fileName` in `folder`; a missing file counts as deleted, any other failure is
// offered for retry and, when the user gives up, the file stays. `beforeEachTry`, when given,
// runs before every attempt and its failure is offered for retry like the deletion's, so a
// retry checks again whatever made the deletion safe.
void RemoveFile(const platform::Folder& folder, const std::string& fileName,
                const std::function<void()>& beforeEachTry = {});

// What a Yes to ending the program runs: the main window's unload and the shut-down once
// they exist, before that the plain end of the program. It must not return.
void SetShutDownHandler(std::function<void()> handler);

}  // namespace Code
