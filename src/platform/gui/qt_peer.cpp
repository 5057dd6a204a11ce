#include "platform/qt_peer.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <cmath>

#include "platform/errors.h"

namespace platform {

namespace {

double LogicalDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
}

// The window was designed for "MS Sans Serif", which this system lacks. Its stand-in is
// Liberation Sans Narrow, from fonts-liberation, which the program's package depends on: its
// text is no wider than the designed face's, so every caption fits where the design put it, and
// its height keeps the menu bar as low as the design's. Where that face is missing (a build on
// a machine without the package), it is the first of Debian's other sans-serif faces, most alike
// first, that is no wider. The measure is a caption of the design: in "MS Sans Serif" it is 11.25
// times the font's pixel size wide.
QString DesignFaceStandIn() {
    constexpr double kDesignedWidth = 11.25;
    const QString sample = QStringLiteral("Skip bytes before number");
    const QStringList faces = {
        QStringLiteral("Liberation Sans Narrow"),
        QStringLiteral("Liberation Sans"),
        QStringLiteral("Arimo"),
        QStringLiteral("Nimbus Sans"),
        QStringLiteral("DejaVu Sans Condensed"),
        QStringLiteral("Nimbus Sans Narrow"),
    };
    QString narrowest;
    double narrowestWidth = 0;
    for (const QString& face : faces) {
        if (!QFontDatabase::hasFamily(face)) {
            continue;
        }
        QFont font(face);
        font.setPixelSize(100);
        const double width = QFontMetricsF(font).horizontalAdvance(sample) / 100.0;
        if (width <= kDesignedWidth) {
            return face;
        }
        if (narrowest.isEmpty() || width < narrowestWidth) {
            narrowest = face;
            narrowestWidth = width;
        }
    }
    return narrowest;
}

}  // namespace

QFont FontFor(const std::string& family, float points, bool bold) {
    if (!(points > 0.0f) || points > 1000.0f) {
        Raise(err::InvalidPropertyValue);
    }
    // Every control asks for the designed face, and the font database answers slowly (it asks
    // fontconfig each time): the answer is taken once.
    static const QString designFace = QFontDatabase::hasFamily(QLatin1String(kWindowFontFamily))
                                          ? QString(QLatin1String(kWindowFontFamily))
                                          : DesignFaceStandIn();
    QString face = ToQt(family);
    if (face == QLatin1String(kWindowFontFamily)) {
        face = designFace;
    }
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(static_cast<double>(points));
    font.setBold(bold);
    return font;
}

int TwipsToPixels(float twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) * LogicalDpi() / 1440.0));
}

float PixelsToTwips(int pixels) {
    return static_cast<float>(pixels * 1440.0 / LogicalDpi());
}

float TwipsMemory::Read(int pixels) const {
    return pixels == pixels_ ? twips_ : PixelsToTwips(pixels);
}

int CheckedPixels(float twips, bool mayBeNegative) {
    constexpr float kLimit = 1.0e7f;  // some 7,000 inches: more than any screen
    if (!std::isfinite(twips) || twips > kLimit || twips < (mayBeNegative ? -kLimit : 0.0f)) {
        Raise(err::InvalidPropertyValue);
    }
    return TwipsToPixels(twips);
}

}  // namespace platform
