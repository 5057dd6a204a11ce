#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// The answer of a message dialog, in the platform's numbering.
enum class PromptAnswer : std::int16_t { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

// YesNoDefaultNo: Yes and No where Enter, like Escape, answers No.
enum class DialogButtons { Ok, RetryCancel, YesNo, YesNoDefaultNo };
enum class DialogIcon { None, Critical };

struct DialogRequest {
    std::string text;
    std::string title;
    DialogButtons buttons;
    DialogIcon icon;
};

// Shows a modal message dialog and waits for the answer: the responder's when one is
// installed, else the real dialog's. With neither, it fails with std::logic_error.
PromptAnswer ShowMessage(const std::string& text, const std::string& title, DialogButtons buttons,
                         DialogIcon icon = DialogIcon::None);

// Shows the dialog on the screen and returns the user's answer. The windowing side installs it
// when the program starts (UseMessageBoxes), so this side needs no window of its own.
using MessageDialog = std::function<PromptAnswer(const DialogRequest&)>;
void SetMessageDialog(MessageDialog dialog);

// Answers every message dialog in place of the user while installed: the command-line run,
// which has no window, and tests; an empty responder brings back the real dialog.
using DialogResponder = std::function<PromptAnswer(const DialogRequest&)>;
void SetDialogResponder(DialogResponder responder);

}  // namespace platform
