#include "platform/window_geometry.h"

#include <algorithm>

namespace platform {

void WindowGeometry::Changed(const WindowReport& report) {
    if (pendingState_) {
        // Until the window manager has done what it was asked, what it reports of the state is
        // from before.
        if (report.state != *pendingState_ || !Done(report)) {
            return;
        }
        pendingState_.reset();
    }
    if (report.state != state_) {
        if (state_ == Window::Normal) {
            // What the window system kept of the normal window is the area inside the frame.
            const QMargins frame = normalMargins_.value_or(report.frame);
            normalFrame_ = report.normalInside.topLeft() - QPoint(frame.left(), frame.top());
            normalSize_ = report.normalInside.size();
        }
        state_ = report.state;
    }
}

// The window's own state reads as asked for at once, so it cannot tell that a window manager
// has maximized the window: one that has not yet (metacity under load) still sends the sizes
// the window had before, and then the state of the unmaximized window it maps, which would read
// as the user restoring it. The window is maximized once it fills the width of its screen.
bool WindowGeometry::Done(const WindowReport& report) const {
    if (report.state != Window::Maximized || !managed_()) {
        return true;
    }
    if (!report.platformSize.isValid() || report.screen.isNull()) {
        return true;
    }
    return report.size.width() + report.frame.left() + report.frame.right() >=
           report.screen.width();
}

// A window manager draws another frame around a maximized window (openbox drops the border),
// and tells of it before the state: the frame of the normal window is the one it had when last
// moved, framed or placed as a normal window, not during a change of size.
void WindowGeometry::Moved(const WindowReport& report) {
    if (pendingState_ || state_ != Window::Normal || report.state != Window::Normal ||
        report.platformSize != report.size) {
        return;
    }
    normalMargins_ = report.frame;
}

bool WindowGeometry::SizeNow(QSize inner) {
    if (state_ != Window::Normal) {
        normalSize_ = inner;
        return false;
    }
    return true;
}

std::optional<QPoint> WindowGeometry::PlaceNow(QPoint wanted, const WindowStand& stand,
                                               const std::vector<QRect>& screens) {
    const QSize inner = state_ == Window::Normal ? stand.size : normalSize_;
    const QPoint position = OnSomeScreen(wanted, inner.grownBy(Frame(stand.frame)), screens);
    if (state_ != Window::Normal) {
        normalFrame_ = position;
        return std::nullopt;
    }
    return position;
}

// A window manager maximizes a window only when asked through the window's state, and does so
// some time later, with its title bar; the manager's size, when it comes, is one more resize.
// The window is not given the whole area itself under a manager: one that sees a window of the
// screen's size before it has framed it (metacity) makes it a full-screen window without a
// title bar. With no manager nobody else would, so the window takes the whole area at once.
WindowGeometry::StateChange WindowGeometry::ChangeState(std::int16_t state,
                                                        const WindowStand& stand, QRect screen) {
    if (state_ == Window::Normal) {
        normalFrame_ = stand.position;
        normalSize_ = stand.size;
    }
    const std::int16_t oldState = state_;
    state_ = state;
    pendingState_ = state;
    StateChange change;
    if (state == Window::Maximized && oldState == Window::Normal && !managed_()) {
        change.fill = screen - Frame(stand.frame);
    }
    change.restore = state == Window::Normal && normalSize_.isValid();
    return change;
}

QPoint OnSomeScreen(QPoint position, QSize size, const std::vector<QRect>& screens) {
    const QRect frame(position, size.expandedTo(QSize(1, 1)));
    const QRect* nearest = nullptr;
    long long nearestDistance = 0;
    for (const QRect& area : screens) {
        if (area.intersects(frame)) {
            return position;
        }
        const long long dx =
            std::max({0, area.left() - frame.right(), frame.left() - area.right()});
        const long long dy =
            std::max({0, area.top() - frame.bottom(), frame.top() - area.bottom()});
        const long long distance = dx * dx + dy * dy;
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = &area;
            nearestDistance = distance;
        }
    }
    if (nearest == nullptr) {
        return position;
    }
    return {
        std::max(nearest->left(), std::min(position.x(), nearest->right() + 1 - frame.width())),
        std::max(nearest->top(), std::min(position.y(), nearest->bottom() + 1 - frame.height()))};
}

}  // namespace platform
