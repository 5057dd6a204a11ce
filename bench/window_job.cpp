/*
 * Times the whole program, driven by synthetic clicks and keys, against the bare trim of the same
 * fixture, all within the benchmark's own process. WindowJob puts three tools in one job: the bare
 * trim, then the window with the usual progress delay and with none. Each window tool keeps a
 * closure that enters the fixture's folder, starts the program, works its controls and then takes
 * the windows down. The show delay and the program folder are shared by the whole process, so the
 * closure sets them before the start and resets them after the measurement.
 */
#include "window_job.h"

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "app/lifecycle.h"
#include "platform/program.h"
#include "platform/progress.h"
#include "platform/test_window_support.h"
#include "ui/frm_main.h"

namespace bench {

namespace {

using testing_support::Find;

// Turns an option on with a click and types its value over the one it offers.
void SetOption(frmMain& form, const char* box, const char* field, std::int32_t value) {
    QTest::mouseClick(Find<QCheckBox>(form.Form, box), Qt::LeftButton);
    auto* edit = Find<QLineEdit>(form.Form, field);
    edit->setFocus();
    // With all the text selected, the first key replaces it; otherwise typing 1000 beside an
    // offered 5 would give 51000 or 10005.
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(value));
}

void SelectFile(frmMain& form, const std::string& name) {
    auto* list = Find<QListWidget>(form.Form, "File1");
    const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
    if (found.size() != 1) {
        throw std::runtime_error("the file list does not show " + name);
    }
    // visualItemRect is in the viewport's coordinates, so the click goes to the viewport and not
    // to the list around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found[0]).center());
}

Tool WindowTool(const Fixture& big, std::int32_t skip, std::int32_t crop, bool progressAtOnce) {
    Tool tool = PelboTrim(big, skip, crop);
    tool.name = progressAtOnce ? "Pelbo window, progress window from the start"
                               : "Pelbo window: start, options, select, Start, Done";
    tool.reference = false;
    // Captured by copy because the tool runs after this function has returned; the copied fixture
    // shares ownership of its folder.
    tool.run = [=] {
        if (::chdir(big.folder->Path().c_str()) != 0) {
            throw std::runtime_error("cannot enter " + big.folder->Path());
        }
        // The progress window normally waits half a second, longer than this job may take.
        platform::ProgressWindow::SetShowDelay(std::chrono::milliseconds(progressAtOnce ? 0 : 500));
        // The program starts in its own folder when it has no settings file: there, here.
        platform::OverrideProgramFolder(big.folder->Path());
        // Announced before the measurement, as the dialog comes up while Start is being clicked.
        ExpectDialog("Done!");
        const Sample sample = MeasureInProcess([&] {
            Code::Main();
            frmMain& form = Code::MainForm();
            SetOption(form, "chkSkip", "txtStart", skip);
            SetOption(form, "chkCrop", "txtLength", crop);
            SelectFile(form, big.name);
            QTest::mouseClick(Find<QPushButton>(form.Form, "cmdStart"), Qt::LeftButton);
        });
        RequireNoDialog();
        Code::DestroyWindows();
        QApplication::processEvents();
        platform::ProgressWindow::SetShowDelay(std::chrono::milliseconds(500));
        platform::OverrideProgramFolder({});
        return sample;
    };
    return tool;
}

}  // namespace

Job WindowJob(const Fixture& big, std::int32_t skip, std::int32_t crop) {
    Job job;
    job.key = "window";
    job.name = SizeText(big.size) + ", skip 1000, crop " + SizeText(crop) + ", window";
    Tool bare = PelboTrim(big, skip, crop);
    bare.reference = true;
    job.tools.push_back(std::move(bare));
    job.tools.push_back(WindowTool(big, skip, crop, false));
    job.tools.push_back(WindowTool(big, skip, crop, true));
    return job;
}

}  // namespace bench
