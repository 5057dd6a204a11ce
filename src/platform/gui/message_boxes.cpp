#include "platform/message_boxes.h"

#include <QMessageBox>
#include <QString>

#include "platform/dialogs.h"
#include "platform/qt_peer.h"

namespace platform {

namespace {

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

PromptAnswer ShowMessageBox(const DialogRequest& request) {
    QMessageBox box(
        request.icon == DialogIcon::Critical ? QMessageBox::Critical : QMessageBox::NoIcon,
        QString::fromStdString(request.title), QString::fromStdString(request.text),
        QMessageBox::NoButton, DialogOwner());
    switch (request.buttons) {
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

}  // namespace

void UseMessageBoxes() {
    SetMessageDialog(ShowMessageBox);
}

}  // namespace platform
