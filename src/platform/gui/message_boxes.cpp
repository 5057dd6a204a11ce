#include "platform/dialogs.h"

#include <QMessageBox>
#include <QString>

#include "platform/qt_peer.h"

namespace platform {

namespace {

DialogResponder& Responder() {
    static DialogResponder responder;
    return responder;
}

PromptAnswer AnswerOf(QMessageBox::StandardButton button) {
    switch (button) {
        case QMessageBox::Retry:
            return PromptAnswer::Retry;
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        case QMessageBox::Ok:
            return PromptAnswer::Ok;
        default:
            return PromptAnswer::Cancel;
    }
}

}  // namespace

void SetDialogResponder(DialogResponder responder) {
    Responder() = std::move(responder);
}

PromptAnswer ShowMessage(const std::string& text, const std::string& title, DialogButtons buttons,
                         DialogIcon icon) {
    if (Responder()) {
        return Responder()(DialogRequest{text, title, buttons, icon});
    }
    QMessageBox box(icon == DialogIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::NoButton, DialogOwner());
    switch (buttons) {
        case DialogButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case DialogButtons::RetryCancel:
            box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Retry);
            break;
        case DialogButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            box.setEscapeButton(QMessageBox::No);
            break;
    }
    box.setTextFormat(Qt::PlainText);
    return AnswerOf(static_cast<QMessageBox::StandardButton>(box.exec()));
}

}  // namespace platform
