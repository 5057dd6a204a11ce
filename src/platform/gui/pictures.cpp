/*
 * Shows pictures in two controls, both built on a QLabel. LoadPicture chooses and checks the
 * pixmap and raises an error before the label is touched, so a failed load leaves the former
 * picture. Picture can resize itself to the pixmap; Image keeps its size and can stretch the
 * pixmap to fill it.
 */
#include "platform/pictures.h"

#include <QLabel>
#include <QPixmap>

#include "platform/errors.h"
#include "platform/qt_peer.h"

namespace platform {

namespace {

std::unique_ptr<Peer> NewLabelPeer(Peer& parent, const std::string& name) {
    auto* label = new QLabel(parent.Widget());
    label->setObjectName(ToQt(name));
    label->setFocusPolicy(Qt::NoFocus);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    label->show();
    return std::make_unique<Peer>(label);
}

// On a screen of more than one pixel per logical pixel, a picture NAME.png comes from
// NAME@2x.png when the program has one, at the same logical size, so it stays sharp.
QPixmap LoadPicture(const std::string& resource, const QWidget& shownOn) {
    const QString name = ToQt(resource);
    if (shownOn.devicePixelRatioF() > 1.0) {
        QString sharper = name;
        sharper.insert(name.lastIndexOf(QLatin1Char('.')), QStringLiteral("@2x"));
        QPixmap picture(sharper);
        if (!picture.isNull()) {
            // A file of 64 by 64 pixels then counts as 32 by 32 logical pixels.
            picture.setDevicePixelRatio(2.0);
            return picture;
        }
    }
    QPixmap picture(name);
    if (picture.isNull()) {
        Raise(err::InvalidPropertyValue);
    }
    return picture;
}

}  // namespace

Picture::Picture(Container& parent, std::string name)
    : Control(NewLabelPeer(ClientPeerOf(parent), name), name) {}

void Picture::SetPicture(const std::string& resource) {
    auto* label = ThePeer().As<QLabel>();
    label->setPixmap(LoadPicture(resource, *label));
    if (autoSize_) {
        // The logical size, so a picture from an @2x file does not double the label.
        label->resize(label->pixmap().deviceIndependentSize().toSize());
    }
}

void Picture::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    auto* label = ThePeer().As<QLabel>();
    // Turning it off leaves the label's size as it is, and a label without a picture is not shrunk
    // to nothing.
    if (autoSize_ && !label->pixmap().isNull()) {
        label->resize(label->pixmap().deviceIndependentSize().toSize());
    }
}

Image::Image(Container& parent, std::string name)
    : Control(NewLabelPeer(ClientPeerOf(parent), name), name) {}

void Image::SetPicture(const std::string& resource) {
    auto* label = ThePeer().As<QLabel>();
    label->setPixmap(LoadPicture(resource, *label));
}

void Image::SetStretch(bool stretch) {
    ThePeer().As<QLabel>()->setScaledContents(stretch);
}

void Image::SetSingleBorder(bool border) {
    auto* label = ThePeer().As<QLabel>();
    label->setFrameShape(border ? QFrame::Box : QFrame::NoFrame);
    label->setLineWidth(1);
}

}  // namespace platform
