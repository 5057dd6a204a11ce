/*
 * Shows program text in a read-only, fixed-pitch Qt editor that becomes the control's peer;
 * reading and replacing the text both go straight to that widget.
 */
#include "platform/text_view.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "platform/qt_peer.h"

namespace platform {

namespace {

std::unique_ptr<Peer> NewTextViewPeer(QWidget* parent, const std::string& name) {
    auto* view = new QPlainTextEdit(parent);
    view->setObjectName(ToQt(name));
    view->setReadOnly(true);
    // Read-only, Qt lets only the mouse select; the keyboard serves those who use no mouse.
    view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    view->setTabChangesFocus(true);
    view->show();
    return std::make_unique<Peer>(view);
}

}  // namespace

TextView::TextView(Container& parent, std::string name)
    : Control(NewTextViewPeer(ClientPeerOf(parent).Widget(), name), name) {}

std::string TextView::Text() const {
    return FromQt(ThePeer().As<QPlainTextEdit>()->toPlainText());
}

void TextView::SetText(const std::string& text) {
    auto* view = ThePeer().As<QPlainTextEdit>();
    // Taken before the text is replaced, since setPlainText sends the view back to the top.
    const int scrolled = view->verticalScrollBar()->value();
    view->setPlainText(ToQt(text));
    // The scroll bar clamps this to its new range: 80 becomes 30 if the new text scrolls only to
    // 30.
    view->verticalScrollBar()->setValue(scrolled);
}

}  // namespace platform
