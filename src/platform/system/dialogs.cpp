/*
 * Sends a message request to one of two process-wide callbacks: the responder if one is set,
 * otherwise the message dialog. With neither set, the call throws std::logic_error.
 */
#include "platform/dialogs.h"

#include <stdexcept>
#include <utility>

namespace platform {

namespace {

DialogResponder& Responder() {
    // Constructed on first use, so a setter called during another file's static initialisation
    // still finds it ready.
    static DialogResponder responder;
    return responder;
}

MessageDialog& RealDialog() {
    static MessageDialog dialog;
    return dialog;
}

}  // namespace

void SetDialogResponder(DialogResponder responder) {
    Responder() = std::move(responder);
}

void SetMessageDialog(MessageDialog dialog) {
    RealDialog() = std::move(dialog);
}

PromptAnswer ShowMessage(const std::string& text, const std::string& title, DialogButtons buttons,
                         DialogIcon icon) {
    const DialogRequest request{text, title, buttons, icon};
    if (Responder()) {
        return Responder()(request);
    }
    if (RealDialog()) {
        return RealDialog()(request);
    }
    throw std::logic_error("no message dialog to show \"" + title + "\": " + text);
}

}  // namespace platform
