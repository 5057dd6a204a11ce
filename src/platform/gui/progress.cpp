#include "platform/progress.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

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

// Closing the window or pressing Escape asks for a stop, like its Cancel button.
class ProgressDialog : public QDialog {
public:
    using QDialog::QDialog;
    bool cancelled = false;

    void reject() override { cancelled = true; }
};

}  // namespace

struct ProgressWindow::Impl {
    const RunInProgress run;
    std::string caption;
    Clock::time_point started = Clock::now();
    Clock::time_point lastRedraw;
    std::unique_ptr<ProgressDialog> dialog;
    QLabel* fileLine = nullptr;
    QLabel* nameLine = nullptr;
    QLabel* bytesLine = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel = nullptr;

    std::int64_t number = 0;
    std::int64_t count = 0;
    std::string name;
    std::int64_t done = 0;
    std::int64_t total = 0;

    void Build() {
        dialog = std::make_unique<ProgressDialog>(QApplication::activeWindow());
        dialog->setObjectName(QStringLiteral("frmProgress"));
        dialog->setWindowTitle(ToQt(caption));
        dialog->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(dialog.get());
        fileLine = new QLabel(dialog.get());
        fileLine->setObjectName(QStringLiteral("lblFile"));
        nameLine = new QLabel(dialog.get());
        nameLine->setObjectName(QStringLiteral("lblName"));
        nameLine->setTextFormat(Qt::PlainText);
        bar = new QProgressBar(dialog.get());
        bar->setObjectName(QStringLiteral("barRun"));
        bar->setRange(0, kBarSteps);
        bar->setTextVisible(false);
        bytesLine = new QLabel(dialog.get());
        bytesLine->setObjectName(QStringLiteral("lblBytes"));
        cancel = new QPushButton(QObject::tr("Cancel"), dialog.get());
        cancel->setObjectName(QStringLiteral("cmdCancel"));
        QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);
        for (QWidget* widget : {static_cast<QWidget*>(fileLine), static_cast<QWidget*>(nameLine),
                                static_cast<QWidget*>(bar), static_cast<QWidget*>(bytesLine)}) {
            layout->addWidget(widget);
        }
        layout->addWidget(cancel, 0, Qt::AlignRight);
        dialog->setMinimumWidth(360);
        Fill();
        dialog->show();
    }

    void Fill() {
        const QLocale locale;
        fileLine->setText(QObject::tr("File %1 of %2")
                              .arg(locale.toString(static_cast<qlonglong>(number)),
                                   locale.toString(static_cast<qlonglong>(count))));
        nameLine->setText(ToQt(DisplayName(name)));
        bytesLine->setText(QObject::tr("%1 of %2 bytes")
                               .arg(locale.toString(static_cast<qlonglong>(done)),
                                    locale.toString(static_cast<qlonglong>(total))));
        bar->setValue(BarValue());
        if (dialog->cancelled) {
            cancel->setEnabled(false);
            cancel->setText(QObject::tr("Stopping"));
        }
    }

    int BarValue() const {
        if (total > 0) {
            return static_cast<int>(std::clamp<std::int64_t>(done, 0, total) * kBarSteps / total);
        }
        return count > 0 ? static_cast<int>((number - 1) * kBarSteps / count) : 0;
    }
};

ProgressWindow::ProgressWindow(std::string caption) : impl_(std::make_unique<Impl>()) {
    impl_->caption = std::move(caption);
}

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
    return impl_->dialog && impl_->dialog->cancelled;
}

bool ProgressWindow::StopBeforeNextFile() const {
    return Cancelled() || EndRequested();
}

bool ProgressWindow::Shown() const {
    return impl_->dialog != nullptr;
}

void ProgressWindow::SetShowDelay(std::chrono::milliseconds delay) {
    ShowDelay() = delay;
}

void ProgressWindow::SetRedrawInterval(std::chrono::milliseconds interval) {
    RedrawInterval() = interval;
}

void ProgressWindow::Update() {
    const auto now = Clock::now();
    if (impl_->dialog && now - impl_->lastRedraw < RedrawInterval()) {
        return;
    }
    if (!impl_->dialog) {
        if (now - impl_->started < ShowDelay()) {
            return;
        }
        impl_->Build();
    } else {
        impl_->Fill();
    }
    impl_->lastRedraw = now;
    // The window is modal, so what the events reach is this window only.
    QApplication::processEvents();
}

}  // namespace platform
