#include "platform/progress.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "platform/end_requests.h"
#include "platform/names.h"
#include "platform/qt_peer.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBarSteps = 1000;

std::chrono::milliseconds& ShowDelay() {
    static std::chrono::milliseconds delay(500);
    return delay;
}

std::chrono::milliseconds& RedrawInterval() {
    static std::chrono::milliseconds interval(50);
    return interval;
}

// The progress dialogs of the runs going on.
std::vector<QProgressDialog*>& LiveDialogs() {
    static std::vector<QProgressDialog*> dialogs;
    return dialogs;
}

}  // namespace

// Qt's progress dialog: it comes up by itself once the run has lasted the show delay (or
// sooner, when the bar so far foretells a longer run), and Cancel, Escape or closing it set
// wasCanceled and hide it at once.
struct ProgressWindow::Impl {
    const RunInProgress run;
    std::unique_ptr<QProgressDialog> dialog;
    QLabel* text = nullptr;
    Clock::time_point lastRedraw;
    bool redrawn = false;

    std::int64_t number = 0;
    std::int64_t count = 0;
    std::string name;
    std::int64_t done = 0;
    std::int64_t total = 0;

    explicit Impl(const std::string& caption)
        : dialog(std::make_unique<QProgressDialog>(QApplication::activeWindow())) {
        dialog->setObjectName(QStringLiteral("frmProgress"));
        dialog->setWindowTitle(ToQt(caption));
        dialog->setWindowModality(Qt::ApplicationModal);
        text = new QLabel(dialog.get());
        text->setObjectName(QStringLiteral("lblText"));
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        dialog->setLabel(text);
        auto* bar = new QProgressBar(dialog.get());
        bar->setObjectName(QStringLiteral("barRun"));
        bar->setTextVisible(false);
        dialog->setBar(bar);
        // The dialog's own Cancel button: one set in its place would not answer Escape.
        dialog->findChild<QPushButton*>()->setObjectName(QStringLiteral("cmdCancel"));
        // The bar full at the end of the run stays full: the run closes the window itself.
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        dialog->setRange(0, kBarSteps);
        dialog->setMinimumDuration(static_cast<int>(ShowDelay().count()));
        dialog->setMinimumWidth(360);
        LiveDialogs().push_back(dialog.get());
    }
    ~Impl() { std::erase(LiveDialogs(), dialog.get()); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The file of the run, its name, and the bytes done, one to a line.
    QString Text() const {
        const QLocale locale;
        return QObject::tr("File %1 of %2\n%3\n%4 of %5 bytes")
            .arg(locale.toString(static_cast<qlonglong>(number)),
                 locale.toString(static_cast<qlonglong>(count)), ToQt(DisplayName(name)),
                 locale.toString(static_cast<qlonglong>(done)),
                 locale.toString(static_cast<qlonglong>(total)));
    }

    int BarValue() const {
        if (total > 0) {
            return static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * kBarSteps / total);
        }
        return count > 0 ? static_cast<int>((number - 1) * kBarSteps / count) : 0;
    }
};

ProgressWindow::ProgressWindow(std::string caption) : impl_(std::make_unique<Impl>(caption)) {}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::StartFile(std::int64_t number, std::int64_t count, const std::string& name) {
    impl_->number = number;
    impl_->count = count;
    impl_->name = name;
    Update();
}

void ProgressWindow::SetBytes(std::int64_t done, std::int64_t total) {
    impl_->done = done;
    impl_->total = total;
    Update();
}

bool ProgressWindow::Cancelled() const {
    return impl_->dialog->wasCanceled();
}

bool ProgressWindow::StopBeforeNextFile() const {
    return Cancelled() || EndRequested();
}

void ProgressWindow::SetShowDelay(std::chrono::milliseconds delay) {
    ShowDelay() = delay;
}

void ProgressWindow::SetRedrawInterval(std::chrono::milliseconds interval) {
    RedrawInterval() = interval;
}

// A dialog that was up, and the timers that would bring one up (Qt's progress dialog has its
// own, which comes due while a message dialog waits).
struct ProgressWindowsAside::Held {
    QPointer<QProgressDialog> dialog;
    bool wasVisible;
    std::vector<QPointer<QTimer>> timers;
};

ProgressWindowsAside::ProgressWindowsAside() {
    for (QProgressDialog* dialog : LiveDialogs()) {
        Held held{dialog, dialog->isVisible(), {}};
        for (QTimer* timer : dialog->findChildren<QTimer*>()) {
            if (timer->isActive()) {
                timer->stop();
                held.timers.emplace_back(timer);
            }
        }
        if (held.wasVisible) {
            dialog->hide();
        }
        held_.push_back(std::move(held));
    }
}

ProgressWindowsAside::~ProgressWindowsAside() {
    for (Held& held : held_) {
        if (held.dialog == nullptr || held.dialog->wasCanceled()) {
            continue;
        }
        for (const QPointer<QTimer>& timer : held.timers) {
            if (timer != nullptr) {
                timer->start();
            }
        }
        if (held.wasVisible) {
            held.dialog->show();
        }
    }
}

void ProgressWindow::Update() {
    const auto now = Clock::now();
    if (Cancelled() || (impl_->redrawn && now - impl_->lastRedraw < RedrawInterval())) {
        return;  // a cancelled window stays hidden
    }
    const bool wasVisible = impl_->dialog->isVisible();
    impl_->dialog->setLabelText(impl_->Text());
    impl_->dialog->setValue(impl_->BarValue());
    impl_->lastRedraw = now;
    impl_->redrawn = true;
    // The window is modal, so what the events reach is this window only. The dialog comes up
    // in setValue or from the events once the show delay is over; a window that just came up
    // takes its first events, its drawing among them, at once and not only at the next redraw.
    QApplication::processEvents();
    if (!wasVisible && impl_->dialog->isVisible()) {
        QApplication::processEvents();
    }
}

}  // namespace platform
