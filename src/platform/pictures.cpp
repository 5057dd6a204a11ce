/*
 * Two picture controls, each over a QLabel of its own, that differ in what gives way when picture
 * and control are not the same size. Picture can resize the label to the pixmap, while Image keeps
 * the label's size and can scale the pixmap to fill it.
 */
#include "platform/pictures.h"

#include <QLabel>
#include <QPixmap>

#include "platform/errors.h"
#include "platform/qt_peer.h"

namespace platform {

namespace {

// The parent's widget owns the label in Qt's object tree. A child added to a parent already on
// screen stays hidden until it is shown, hence the show() here.
std::unique_ptr<Peer> NewLabelPeer(Peer& parent, const std::string& name) {
    auto* label = new QLabel(parent.Widget());
    label->setObjectName(ToQt(name));
    label->setFocusPolicy(Qt::NoFocus);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->show();
    return std::make_unique<Peer>(label);
}

QPixmap LoadPicture(const std::string& resource) {
    QPixmap picture(ToQt(resource));
    if (picture.isNull()) {
        Raise(err::InvalidPropertyValue);
    }
    return picture;
}

}  // namespace

Picture::Picture(Container& parent, std::string name)
    : Control(NewLabelPeer(ClientPeerOf(parent), name), name) {}

// A picture that fails to load raises before the label is touched, so the old one stays.
void Picture::SetPicture(const std::string& resource) {
    auto* label = ThePeer().As<QLabel>();
    label->setPixmap(LoadPicture(resource));
    if (autoSize_) {
        label->resize(label->pixmap().size());
    }
}

// Works in either order with SetPicture: switching on fits a picture already there, and switching
// off leaves the size as it is.
void Picture::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    auto* label = ThePeer().As<QLabel>();
    if (autoSize_ && !label->pixmap().isNull()) {
        label->resize(label->pixmap().size());
    }
}

Image::Image(Container& parent, std::string name)
    : Control(NewLabelPeer(ClientPeerOf(parent), name), name) {}

void Image::SetPicture(const std::string& resource) {
    ThePeer().As<QLabel>()->setPixmap(LoadPicture(resource));
}

void Image::SetStretch(bool stretch) {
    ThePeer().As<QLabel>()->setScaledContents(stretch);
}

void Image::SetSingleBorder(bool border) {
    auto* label = ThePeer().As<QLabel>();
    label->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    label->setLineWidth(1);
}

std::string Image::ToolTipText() const {
    return FromQt(ThePeer().Widget()->toolTip());
}

void Image::SetToolTipText(const std::string& text) {
    ThePeer().Widget()->setToolTip(ToQt(text));
}

}  // namespace platform
