#pragma once

// Inside the platform layer only.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/window.h"

namespace platform {

// The window where it stands: its frame's top-left corner, the area inside the frame, and the
// frame as the window measures it.
struct WindowStand {
    QPoint position;
    QSize size;
    QMargins frame;
};

// What the window system tells of the window at a resize, a move or a change of state.
struct WindowReport {
    // The state the window reads, which is the one last asked for, at once, whatever a window
    // manager has done of it yet.
    std::int16_t state = Window::Normal;
    QSize size;  // inside the frame
    // The platform window's frame and size as the window system last told them: no size before
    // the platform window exists, and during a change of size not yet the window's.
    QMargins frame;
    QSize platformSize;
    QRect normalInside;  // what the window system keeps of the normal window, inside its frame
    QRect screen;        // the usable area of the window's screen
};

// The state and geometry the program keeps of a top-level window, in pixels, against what the
// window system reports: the normal window's place and size while it is maximized or minimized,
// the frame, and the state a window manager was asked for until it has done it. The window's
// own state reads as asked for at once, and window managers act later and in their own ways.
class WindowGeometry {
public:
    // `managed` tells whether a window manager runs; it is asked only where that matters.
    explicit WindowGeometry(std::function<bool()> managed) : managed_(std::move(managed)) {}

    std::int16_t State() const { return state_; }
    // The normal window's frame position and inner size, kept while it is maximized or
    // minimized.
    QPoint NormalFrame() const { return normalFrame_; }
    QSize NormalSize() const { return normalSize_; }

    // A window manager may put its frame around the window only after it is shown, and the
    // layout measures its distances from the outer size when the window loads: so the frame
    // counts as it was at the first load for as long as the window lives, and the outer size
    // never changes under the layout's feet.
    QMargins Frame(QMargins measured) const { return loadedFrame_.value_or(measured); }
    void KeepFrame(QMargins measured) { loadedFrame_ = Frame(measured); }

    // Where the frame's top-left corner stands: away from the normal state, where it will
    // stand again.
    QPoint FramePosition(QPoint shown) const {
        return state_ != Window::Normal ? normalFrame_ : shown;
    }

    // A resize or change of state that came from the window system (the user, a window
    // manager), not from the program.
    void Changed(const WindowReport& report);
    // A move that came from the window system.
    void Moved(const WindowReport& report);

    // A size for the area inside the frame: true when the window is to take it now; away from
    // the normal state it is the size the window gets back when it is restored.
    bool SizeNow(QSize inner);

    // A place for the frame's top-left corner, brought onto a screen (see OnSomeScreen): the
    // place the window is to take now, or none away from the normal state, where it is the
    // place the window gets back.
    std::optional<QPoint> PlaceNow(QPoint wanted, const WindowStand& stand,
                                   const std::vector<QRect>& screens);

    // What the window system is to be asked, beside the state itself, when the program changes
    // the state.
    struct StateChange {
        std::optional<QRect> fill;  // the geometry, inside the frame, that fills the screen
        bool restore = false;       // the normal size and place are to be given back
    };
    StateChange ChangeState(std::int16_t state, const WindowStand& stand, QRect screen);

private:
    bool Done(const WindowReport& report) const;

    std::function<bool()> managed_;
    std::int16_t state_ = Window::Normal;
    QPoint normalFrame_;
    QSize normalSize_;
    std::optional<QMargins> loadedFrame_;
    std::optional<QMargins> normalMargins_;
    std::optional<std::int16_t> pendingState_;
};

// A place off every screen (one saved on a larger monitor) becomes the nearest place on the
// nearest screen where the whole frame of `size` shows, as far as it fits; a place where any of
// it shows is kept.
QPoint OnSomeScreen(QPoint position, QSize size, const std::vector<QRect>& screens);

}  // namespace platform
