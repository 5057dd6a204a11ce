#include "platform/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/errors.h"
#include "platform/events.h"
#include "platform/qt_peer.h"
#include "platform/window_geometry.h"
#include "platform/window_manager.h"

namespace platform {

namespace {

class WindowWidget;

// The program's window that last had the focus: dialogs belong to it.
QPointer<QWidget>& LastActive() {
    static QPointer<QWidget> window;
    return window;
}

// The local files and folders a drag carries, as the bytes of their paths: a file URL keeps
// a byte that is no UTF-8 percent-encoded, which its text would not keep.
std::vector<std::string> DroppedPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && url.host().isEmpty()) {
            const QByteArray bytes =
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
            paths.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
    }
    return paths;
}

class WindowWidget : public QMainWindow {
public:
    WindowWidget(std::function<void()> onClose, std::function<void()> onSizeOrState,
                 std::function<void()> onMove, const Window::DropHandler& onDrop)
        : onClose_(std::move(onClose)),
          onSizeOrState_(std::move(onSizeOrState)),
          onMove_(std::move(onMove)),
          onDrop_(onDrop) {
        setAcceptDrops(true);
    }

protected:
    // While a modal window is up (a run's progress, a dialog) the window takes no drop, as it
    // takes no click.
    bool TakesDrop(const QMimeData* dragged) const {
        return onDrop_ && QApplication::activeModalWidget() == nullptr &&
               !DroppedPaths(dragged).empty();
    }
    void dragEnterEvent(QDragEnterEvent* event) override {
        if (TakesDrop(event->mimeData())) {
            event->acceptProposedAction();
        }
    }
    void dropEvent(QDropEvent* event) override {
        if (!TakesDrop(event->mimeData())) {
            return;
        }
        const std::vector<std::string> paths = DroppedPaths(event->mimeData());
        event->acceptProposedAction();
        // The program that dragged waits until the drop is taken: a dialog the handler shows
        // must not keep it waiting.
        QMetaObject::invokeMethod(
            this, [this, paths] { RunHandler([this, paths] { onDrop_(paths); }); },
            Qt::QueuedConnection);
    }
    // Closing by the frame is an unload, which decides itself whether the window goes.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        RunHandler(onClose_);
    }
    void resizeEvent(QResizeEvent* event) override {
        QMainWindow::resizeEvent(event);
        RunHandler(onSizeOrState_);
    }
    void moveEvent(QMoveEvent* event) override {
        QMainWindow::moveEvent(event);
        onMove_();
    }
    void changeEvent(QEvent* event) override {
        QMainWindow::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
            LastActive() = this;
        }
        if (event->type() == QEvent::WindowStateChange) {
            RunHandler(onSizeOrState_);
        }
    }

private:
    std::function<void()> onClose_;
    std::function<void()> onSizeOrState_;
    std::function<void()> onMove_;
    const Window::DropHandler& onDrop_;  // the window's own, set or changed at any time
};

std::int16_t StateOf(Qt::WindowStates states) {
    if (states & Qt::WindowMinimized) {
        return Window::Minimized;
    }
    if (states & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        return Window::Maximized;
    }
    return Window::Normal;
}

}  // namespace

struct Window::Impl {
    explicit Impl(Window& window)
        : owner(window),
          widget(new WindowWidget([this] { owner.Unload(); }, [this] { OnPlatformChange(); },
                                  [this] { OnPlatformMove(); }, window.OnDrop)),
          top(widget),
          client(new QWidget(widget)) {
        widget->setCentralWidget(client.Widget());
    }

    // Changes made by the program report their resize themselves, once the change is complete.
    template <class Change>
    void Apply(Change change) {
        const bool wasApplying = applying;
        applying = true;
        try {
            change();
        } catch (...) {
            applying = wasApplying;
            throw;
        }
        applying = wasApplying;
        ReportResize(false);
    }

    // A resize or state change that came from the window system (the user, a window manager).
    void OnPlatformChange() {
        if (applying) {
            return;
        }
        geometry.Changed(Report());
        ReportResize(false);
    }

    void OnPlatformMove() {
        if (!applying) {
            geometry.Moved(Report());
        }
    }

    WindowReport Report() const {
        WindowReport report;
        report.state = StateOf(widget->windowState());
        report.size = widget->size();
        if (const QWindow* handle = widget->windowHandle()) {
            report.frame = handle->frameMargins();
            report.platformSize = handle->geometry().size();
        }
        report.normalInside = widget->normalGeometry();
        if (const QScreen* screen = widget->screen()) {
            report.screen = screen->availableGeometry();
        }
        return report;
    }

    // What the window system shows of the window, read afresh each time.
    WindowStand Stand() const { return {widget->pos(), widget->size(), MeasuredFrame()}; }

    void ReportResize(bool always) {
        const std::int16_t state = geometry.State();
        if (!always && widget->size() == reportedSize && state == reportedState) {
            return;
        }
        reportedSize = widget->size();
        reportedState = state;
        if (owner.OnResize) {
            owner.OnResize();
        }
    }

    // Menus added after the client size was set, and the style's fonts, change the height
    // of the menu bar, and the frame is known only once the platform window exists: the load
    // handler must already see the window as it will be shown.
    void SettleDesignSize() {
        widget->ensurePolished();
        Create();
        if (QWidget* bar = widget->menuWidget()) {
            bar->ensurePolished();
        }
        if (clientSize.isValid()) {
            SetInnerSize(clientSize + QSize(0, MenuBarHeight()));
        }
        geometry.KeepFrame(MeasuredFrame());
        ApplyMinimumSize();
    }

    // The window manager hears of the minimum as a size hint, so a drag stops there.
    void ApplyMinimumSize() {
        if (minimumOuter.isEmpty() || border == Border::FixedDialog) {
            return;
        }
        const QMargins frame = FrameMargins();
        widget->setMinimumSize(std::max(0, minimumOuter.width() - frame.left() - frame.right()),
                               std::max(0, minimumOuter.height() - frame.top() - frame.bottom()));
    }

    // A window placed before it exists is made with its frame as the point it is placed by,
    // and a window manager then takes every later place for the frame as well.
    void Create() {
        if (!widget->testAttribute(Qt::WA_WState_Created)) {
            widget->move(widget->pos());
        }
        widget->winId();
    }

    int MenuBarHeight() const {
        const QWidget* bar = widget->menuWidget();
        return bar != nullptr && !bar->actions().isEmpty() ? bar->sizeHint().height() : 0;
    }

    // The frame as the window measures it now; FrameMargins is the one the geometry counts.
    QMargins MeasuredFrame() const {
        const QRect frame = widget->frameGeometry();
        const QRect inner = widget->geometry();
        return {inner.left() - frame.left(), inner.top() - frame.top(),
                frame.right() - inner.right(), frame.bottom() - inner.bottom()};
    }

    QMargins FrameMargins() const { return geometry.Frame(MeasuredFrame()); }

    QRect OuterGeometry() const { return widget->geometry().marginsAdded(FrameMargins()); }

    // A size below the minimum gives the minimum, in twips as it was given: the window system
    // would hold the window there, and the size must read back as what the window is.
    void HoldAtMinimum(float& twips, int& outer, float minimumTwips, int minimumPixels) const {
        if (border != Border::FixedDialog && !minimumOuter.isEmpty() && outer < minimumPixels) {
            twips = minimumTwips;
            outer = minimumPixels;
        }
    }

    void SetInnerSize(QSize size) {
        if (!geometry.SizeNow(size)) {
            return;
        }
        Apply([&] {
            if (border == Border::FixedDialog) {
                widget->setFixedSize(size);
            } else {
                widget->resize(size);
            }
        });
    }

    QPoint FramePosition() const { return geometry.FramePosition(widget->pos()); }

    // Places the frame, not the area inside it. The window was made with its frame as the
    // point it is placed by, and the place is asked for as the frame's again, so a window
    // manager puts the frame there whether or not it has framed the window yet: a place given
    // as the inside's, before the frame is known, would end a frame's width away.
    void SetFramePosition(QPoint wanted) {
        std::vector<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens()) {
            screens.push_back(screen->availableGeometry());
        }
        const std::optional<QPoint> position = geometry.PlaceNow(wanted, Stand(), screens);
        if (!position) {
            return;
        }
        widget->move(*position);
        if (QWindow* handle = widget->windowHandle()) {
            handle->setFramePosition(*position);
        }
    }

    // The manager's size, when it comes, is one more resize; with no manager the resize
    // handler sees the whole area before the setting returns.
    void ApplyState(std::int16_t newState) {
        Apply([&] {
            const QScreen* screen =
                widget->screen() != nullptr ? widget->screen() : QGuiApplication::primaryScreen();
            const WindowGeometry::StateChange change = geometry.ChangeState(
                newState, Stand(), screen != nullptr ? screen->availableGeometry() : QRect());
            if (change.fill) {
                widget->setGeometry(*change.fill);
            }
            switch (newState) {
                case Maximized:
                    widget->setWindowState(Qt::WindowMaximized);
                    break;
                case Minimized:
                    widget->setWindowState(Qt::WindowMinimized);
                    break;
                default:
                    widget->setWindowState(Qt::WindowNoState);
                    break;
            }
            if (change.restore) {
                widget->resize(geometry.NormalSize());
                SetFramePosition(geometry.NormalFrame());
            }
        });
    }

    void PressDefault() {
        // The button that has the focus takes Enter, as it takes the space bar.
        if (auto* focused = qobject_cast<QPushButton*>(widget->focusWidget());
            focused != nullptr && focused->isEnabled() && focused->isVisible()) {
            focused->click();
            return;
        }
        Press(defaultButton.data());
    }

    static void Press(QPushButton* button) {
        if (button != nullptr && button->isEnabled() && button->isVisible()) {
            button->click();
        }
    }

    Window& owner;
    WindowWidget* widget;
    Peer top;
    Peer client;
    Border border = Border::Sizable;
    bool loaded = false;
    bool unloading = false;
    bool applying = false;
    WindowGeometry geometry{WindowManagerRunning};
    QSize clientSize;        // as the design asked for it, until the first showing
    QSize minimumOuter;      // pixels, frame included
    float minimumWidth = 0;  // twips, as given
    float minimumHeight = 0;
    QSize reportedSize;
    std::int16_t reportedState = -1;
    QPointer<QPushButton> defaultButton;
    QPointer<QPushButton> cancelButton;
    QEventLoop* modalLoop = nullptr;
};

QWidget* DialogOwner() {
    if (QWidget* modal = QApplication::activeModalWidget();
        modal != nullptr && modal->isVisible()) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow();
        active != nullptr && dynamic_cast<WindowWidget*>(active) != nullptr) {
        return active;
    }
    if (QWidget* last = LastActive().data(); last != nullptr && last->isVisible()) {
        return last;
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && dynamic_cast<WindowWidget*>(top) != nullptr) {
            return top;
        }
    }
    return nullptr;
}

QWidget* WindowAccess::Top(Window& window) {
    return window.impl_->widget;
}

Window::Window(std::string name) : impl_(std::make_unique<Impl>(*this)), name_(std::move(name)) {
    impl_->widget->setObjectName(ToQt(name_));
    impl_->widget->setAttribute(Qt::WA_DeleteOnClose, false);
    impl_->widget->setFont(FontFor(kWindowFontFamily, kWindowFontPoints, false));
    const auto onEnter = [this] { RunHandler([this] { impl_->PressDefault(); }); };
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        new QShortcut(QKeySequence(key), impl_->widget, onEnter, Qt::WindowShortcut);
    }
    new QShortcut(
        QKeySequence(Qt::Key_Escape), impl_->widget,
        [this] { RunHandler([this] { Impl::Press(impl_->cancelButton.data()); }); },
        Qt::WindowShortcut);
}

Window::~Window() {
    if (impl_->modalLoop != nullptr) {
        impl_->modalLoop->quit();
    }
}

Peer& Window::ClientPeer() {
    return impl_->client;
}

float Window::Left() const {
    return impl_->top.left.Read(impl_->FramePosition().x());
}

float Window::Top() const {
    return impl_->top.top.Read(impl_->FramePosition().y());
}

float Window::Width() const {
    return impl_->top.width.Read(impl_->OuterGeometry().width());
}

float Window::Height() const {
    return impl_->top.height.Read(impl_->OuterGeometry().height());
}

void Window::SetLeft(float left) {
    const int x = CheckedPixels(left, true);
    impl_->SetFramePosition({x, impl_->FramePosition().y()});
    impl_->top.left.Set(left, x);
}

void Window::SetTop(float top) {
    const int y = CheckedPixels(top, true);
    impl_->SetFramePosition({impl_->FramePosition().x(), y});
    impl_->top.top.Set(top, y);
}

void Window::SetWidth(float width) {
    int outer = CheckedPixels(width, false);
    impl_->HoldAtMinimum(width, outer, impl_->minimumWidth, impl_->minimumOuter.width());
    const QMargins margins = impl_->FrameMargins();
    const int inner = std::max(0, outer - margins.left() - margins.right());
    impl_->top.width.Set(width, outer);
    impl_->SetInnerSize({inner, impl_->geometry.State() == Normal
                                    ? impl_->widget->height()
                                    : impl_->geometry.NormalSize().height()});
}

void Window::SetHeight(float height) {
    int outer = CheckedPixels(height, false);
    impl_->HoldAtMinimum(height, outer, impl_->minimumHeight, impl_->minimumOuter.height());
    const QMargins margins = impl_->FrameMargins();
    const int inner = std::max(0, outer - margins.top() - margins.bottom());
    impl_->top.height.Set(height, outer);
    impl_->SetInnerSize({impl_->geometry.State() == Normal ? impl_->widget->width()
                                                           : impl_->geometry.NormalSize().width(),
                         inner});
}

void Window::SetMinimumSize(float width, float height) {
    impl_->minimumOuter = QSize(CheckedPixels(width, false), CheckedPixels(height, false));
    impl_->minimumWidth = width;
    impl_->minimumHeight = height;
    impl_->ApplyMinimumSize();
}

float Window::ScaleWidth() const {
    return PixelsToTwips(impl_->widget->width());
}

float Window::ScaleHeight() const {
    return PixelsToTwips(impl_->widget->height() - impl_->MenuBarHeight());
}

void Window::SetClientSize(float width, float height) {
    impl_->clientSize = QSize(CheckedPixels(width, false), CheckedPixels(height, false));
    impl_->SetInnerSize(impl_->clientSize + QSize(0, impl_->MenuBarHeight()));
}

std::int16_t Window::WindowState() const {
    return impl_->geometry.State();
}

void Window::SetWindowState(std::int16_t state) {
    if (state < Normal || state > Maximized) {
        Raise(err::InvalidPropertyValue);
    }
    if (state != impl_->geometry.State()) {
        impl_->ApplyState(state);
    }
}

std::string Window::Caption() const {
    return FromQt(impl_->widget->windowTitle());
}

void Window::SetCaption(const std::string& caption) {
    impl_->widget->setWindowTitle(ToQt(caption));
}

void Window::SetIcon(const std::string& resource) {
    const QIcon icon(ToQt(resource));
    if (icon.availableSizes().isEmpty()) {
        Raise(err::InvalidPropertyValue);
    }
    impl_->widget->setWindowIcon(icon);
}

void Window::SetBorder(Border border) {
    impl_->border = border;
    QWidget* widget = impl_->widget;
    if (border == Border::FixedDialog) {
        widget->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                               Qt::MSWindowsFixedSizeDialogHint);
        widget->setFixedSize(widget->size());
    } else {
        widget->setWindowFlags(Qt::Window);
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

void Window::SetShowInTaskbar(bool shown) {
    QWidget* widget = impl_->widget;
    const Qt::WindowFlags type = shown ? Qt::Window : Qt::Dialog;
    widget->setWindowFlags((widget->windowFlags() & ~Qt::WindowType_Mask) | type);
}

// The activate handler runs before the window is mapped, so that the place it gives the window
// is where a window manager first puts it.
void Window::Show() {
    if (impl_->widget->isVisible()) {
        return;
    }
    if (!impl_->loaded) {
        impl_->loaded = true;
        impl_->SettleDesignSize();
        if (OnLoad) {
            OnLoad();
        }
        impl_->ReportResize(true);
    }
    if (OnActivate) {
        OnActivate();
    }
    impl_->widget->show();
    LastActive() = impl_->widget;
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
        impl_->widget->raise();  // offscreen has no stacking, and says so
    }
    impl_->widget->activateWindow();
}

void Window::ShowModal(Window& owner) {
    QWidget* widget = impl_->widget;
    if (widget->isVisible()) {
        Raise(err::InvalidPropertyValue);
    }
    // The owner keeps the window above it while it is shown; the two stay apart otherwise,
    // so that neither window's end depends on the other.
    impl_->Create();
    owner.impl_->Create();
    widget->windowHandle()->setTransientParent(WindowAccess::Top(owner)->windowHandle());
    widget->setWindowModality(Qt::ApplicationModal);
    const auto release = [&] {
        impl_->modalLoop = nullptr;
        widget->setWindowModality(Qt::NonModal);
        widget->windowHandle()->setTransientParent(nullptr);
    };
    QEventLoop loop;
    impl_->modalLoop = &loop;
    try {
        Show();
        if (widget->isVisible()) {
            loop.exec(QEventLoop::DialogExec);
        }
    } catch (...) {
        release();
        throw;
    }
    release();
}

void Window::Hide() {
    impl_->widget->hide();
    if (impl_->modalLoop != nullptr) {
        impl_->modalLoop->quit();
    }
}

void Window::Unload() {
    if (impl_->unloading) {
        return;
    }
    impl_->unloading = true;
    std::int16_t cancel = 0;
    try {
        if (OnUnload) {
            OnUnload(cancel);
        }
    } catch (...) {
        impl_->unloading = false;
        throw;
    }
    impl_->unloading = false;
    if (cancel == 0) {
        impl_->loaded = false;
        Hide();
    }
}

bool Window::Visible() const {
    return impl_->widget->isVisible();
}

bool Window::Loaded() const {
    return impl_->loaded;
}

void Window::SetDefaultButton(Button& button) {
    auto* widget = button.ThePeer().As<QPushButton>();
    widget->setDefault(true);
    impl_->defaultButton = widget;
}

void Window::SetCancelButton(Button& button) {
    impl_->cancelButton = button.ThePeer().As<QPushButton>();
}

void Window::SetTabOrder(const std::vector<Control*>& order) {
    // Frames and labels take no focus; left in the chain, a frame would pull its children
    // along with it.
    QWidget* previous = nullptr;
    for (const Control* control : order) {
        QWidget* widget = control->ThePeer().Widget();
        if (widget->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

}  // namespace platform
