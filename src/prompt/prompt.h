#pragma once

#include <functional>
#include <string>

#include "platform/dialogs.h"
#include "platform/errors.h"

namespace Code {

using platform::ErrorNumber;
using platform::PromptAnswer;

// Whether `errNum` is a file or device error, which the user may retry.
bool IsFileError(ErrorNumber errNum);

// Asks the user about a failure: Retry/Cancel for a file error, otherwise whether to end the
// program. Returns Retry or Cancel; a Yes to ending the program does not return.
PromptAnswer ErrorPrompt(const ErrorNumber& errNum);

// Deletes a file; a missing file counts as deleted, any other failure is offered for retry
// and, when the user gives up, the file stays.
void RemoveFile(const std::string& fileName);

// What a Yes to ending the program runs: the main window's unload and the shut-down once
// they exist, before that the plain end of the program. It must not return.
void SetShutDownHandler(std::function<void()> handler);

}  // namespace Code
