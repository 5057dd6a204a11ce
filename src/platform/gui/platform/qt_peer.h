#pragma once

// Inside the platform layer only: how windows and controls reach their Qt widgets.

#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>

namespace platform {

class Window;

// A length in twips as last set, kept while the pixels it was shown with stay the same, so
// that a value reads back as it was set and not as the nearest pixel makes it.
class TwipsMemory {
public:
    void Set(float twips, int pixels) {
        twips_ = twips;
        pixels_ = pixels;
    }
    float Read(int pixels) const;

private:
    float twips_ = 0;
    int pixels_ = -1;
};

// The Qt widget behind a control. A widget that its parent already deleted is not deleted
// again.
class Peer {
public:
    explicit Peer(QWidget* widget) : widget_(widget) {}
    ~Peer() { delete widget_.data(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    QWidget* Widget() const { return widget_.data(); }
    template <class T>
    T* As() const {
        return static_cast<T*>(widget_.data());
    }

    TwipsMemory left, top, width, height;

private:
    QPointer<QWidget> widget_;
};

// Twips are 1/1440 inch; the screen's logical resolution turns them into pixels.
int TwipsToPixels(float twips);
float PixelsToTwips(int pixels);

// A twips value that is not a finite number, or is beyond what a screen can hold, is refused
// with 380 "Invalid property value".
int CheckedPixels(float twips, bool mayBeNegative);

// A font by family, size in points and weight; a family this system lacks falls back to
// one of like proportions, then to the sans-serif font.
QFont FontFor(const std::string& family, float points, bool bold);

// The font of a window and of the controls on it, unless a control has one of its own.
inline constexpr const char* kWindowFontFamily = "MS Sans Serif";
inline constexpr float kWindowFontPoints = 8.0f;

inline QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string FromQt(const QString& text) {
    return text.toStdString();
}

// The window a dialog shown now belongs to: the modal window on top, else the program's window
// that last had the focus. A dialog owned by it stays above it and comes up centred over it,
// even while the focus is between windows (just after another dialog closed).
QWidget* DialogOwner();

// The window's top-level widget.
struct WindowAccess {
    static QWidget* Top(Window& window);
};

}  // namespace platform
