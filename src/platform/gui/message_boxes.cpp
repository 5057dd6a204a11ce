#include "platform/message_boxes.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QString>
#include <QTimer>

#include "platform/dialogs.h"
#include "platform/end_requests.h"
#include "platform/progress.h"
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

// A message box sizes itself to its text and buttons, so a short text ("Done") leaves a
// window manager too little title bar for the title beside its buttons. The box keeps the
// title's width in a bold face and room for the window manager's icon and three buttons.
void KeepRoomForTitle(QMessageBox& box) {
    QFont titleFont = box.font();
    titleFont.setBold(true);
    constexpr int kWindowManagerRoom = 110;
    const int width =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kWindowManagerRoom;
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid != nullptr) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

PromptAnswer ShowMessageBox(const DialogRequest& request) {
    // A box during a run belongs to the progress window, which comes up first.
    ProgressWindow::ShowBeforeDialog();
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
        case DialogButtons::YesNoDefaultNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::No);
            box.setEscapeButton(QMessageBox::No);
            break;
    }
    box.setTextFormat(Qt::PlainText);
    KeepRoomForTitle(box);
    // An end of the program asked for while a run waits here answers as Escape would, from the
    // dialog's own event loop.
    const QMessageBox::StandardButton escape =
        request.buttons == DialogButtons::Ok            ? QMessageBox::Ok
        : request.buttons == DialogButtons::RetryCancel ? QMessageBox::Cancel
                                                        : QMessageBox::No;
    const AnswerOnEndRequest onEnd(
        [&box, escape] { QTimer::singleShot(0, &box, [&box, escape] { box.done(escape); }); });
    return AnswerOf(static_cast<QMessageBox::StandardButton>(box.exec()));
}

}  // namespace

void UseMessageBoxes() {
    SetMessageDialog(ShowMessageBox);
}

}  // namespace platform
