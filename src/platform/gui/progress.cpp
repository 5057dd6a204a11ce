#include "platform/progress.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <algorithm>

#include "platform/end_requests.h"
#include "platform/names.h"
#include "platform/qt_peer.h"
#include "platform/seams.h"

namespace platform {

// The program keeps its own times; tests and the benchmark may set others (platform/seams.h).
[[gnu::weak]] std::optional<std::chrono::milliseconds> seams::ProgressShowDelay() {
    return std::nullopt;
}
[[gnu::weak]] std::optional<std::chrono::milliseconds> seams::ProgressRedrawInterval() {
    return std::nullopt;
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBarSteps = 1000;

std::chrono::milliseconds ShowDelay() {
    return seams::ProgressShowDelay().value_or(std::chrono::milliseconds(500));
}

std::chrono::milliseconds RedrawInterval() {
    return seams::ProgressRedrawInterval().value_or(std::chrono::milliseconds(50));
}

// Qt's progress dialog, which can be told to come up at once; it then no longer comes up by
// itself when the show delay is over.
class ProgressDialog : public QProgressDialog {
public:
    using QProgressDialog::forceShow;
    using QProgressDialog::QProgressDialog;
};

// The progress window of the run in progress, if any: there is one run at a time.
ProgressWindow*& Current() {
    static ProgressWindow* window = nullptr;
    return window;
}

}  // namespace

// Qt's progress dialog: it comes up by itself once the run has lasted the show delay (or
// sooner, when the bar so far foretells a longer run), and Cancel, Escape or closing it set
// wasCanceled and hide it at once.
struct ProgressWindow::Impl {
    const RunInProgress run;
    std::unique_ptr<ProgressDialog> dialog;
    QLabel* text = nullptr;
    Clock::time_point lastRedraw;
    bool redrawn = false;

    std::int64_t number = 0;
    std::int64_t count = 0;
    std::string name;
    std::int64_t done = 0;
    std::int64_t total = 0;

    explicit Impl(const std::string& caption)
        : dialog(std::make_unique<ProgressDialog>(QApplication::activeWindow())) {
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
    }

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

ProgressWindow::ProgressWindow(std::string caption) : impl_(std::make_unique<Impl>(caption)) {
    Current() = this;
}

ProgressWindow::~ProgressWindow() {
    if (Current() == this) {
        Current() = nullptr;
    }
}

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

void ProgressWindow::ShowBeforeDialog() {
    ProgressWindow* window = Current();
    if (window == nullptr || window->Cancelled()) {
        return;
    }
    Impl& impl = *window->impl_;
    // Up to date whatever the redraw interval, and shown now instead of once the show delay is
    // over, which would put it over the dialog.
    impl.dialog->setLabelText(impl.Text());
    impl.dialog->setValue(impl.BarValue());
    impl.dialog->forceShow();
    impl.lastRedraw = Clock::now();
    impl.redrawn = true;
    QApplication::processEvents();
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
