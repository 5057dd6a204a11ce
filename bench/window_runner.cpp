// The large crop job through the whole program's window, in a process of its own as a person
// starts it: the main window on FOLDER, the options set and FILE selected with the mouse and
// keys, Start clicked, until the "Done!" dialog, which is answered OK; then the process ends.
//
// usage: pelbo_bench_window FOLDER FILE SKIP CROP [progress-at-once]
// Ends with 0 when the run went so, 1 otherwise.

#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "app/lifecycle.h"
#include "offscreen_app.h"
#include "platform/program.h"
#include "platform/progress.h"
#include "support/dialogs.h"
#include "support/find_widget.h"
#include "ui/frm_main.h"

namespace {

using testing_support::Find;

// Turns an option on with a click and types its value over the one it offers.
void SetOption(frmMain& form, const char* box, const char* field, int value) {
    QTest::mouseClick(Find<QCheckBox>(form.Form, box), Qt::LeftButton);
    auto* edit = Find<QLineEdit>(form.Form, field);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::number(value));
}

void SelectFile(frmMain& form, const std::string& name) {
    auto* list = Find<QListWidget>(form.Form, "File1");
    const auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
    if (found.size() != 1) {
        throw std::runtime_error("the file list does not show " + name);
    }
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(found[0]).center());
}

void Run(const std::string& folder, const std::string& file, int skip, int crop,
         bool progressAtOnce) {
    if (::chdir(folder.c_str()) != 0) {
        throw std::runtime_error("cannot enter " + folder);
    }
    testing_support::ScriptedDialogs dialogs;
    dialogs.Answer(platform::PromptAnswer::Ok);
    // The progress window normally waits half a second, longer than this job may take.
    if (progressAtOnce) {
        platform::ProgressWindow::SetShowDelay(std::chrono::milliseconds(0));
    }
    // The program starts in its own folder when it has no settings file: there, here.
    platform::OverrideProgramFolder(folder);
    Code::Main();
    frmMain& form = Code::MainForm();
    SetOption(form, "chkSkip", "txtStart", skip);
    SetOption(form, "chkCrop", "txtLength", crop);
    SelectFile(form, file);
    QTest::mouseClick(Find<QPushButton>(form.Form, "cmdStart"), Qt::LeftButton);
    const auto& shown = dialogs.Shown();
    if (shown.size() != 1 || shown[0].title != "Done!") {
        throw std::runtime_error(
            "the run did not end with the one dialog \"Done!\"; first: " +
            (shown.empty() ? "nothing" : shown[0].title + ": " + shown[0].text));
    }
    Code::DestroyWindows();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5 || argc > 6) {
        std::fprintf(stderr,
                     "usage: pelbo_bench_window FOLDER FILE SKIP CROP [progress-at-once]\n");
        return 1;
    }
    return RunOffscreen("pelbo_bench_window", argv, [&] {
        Run(argv[1], argv[2], std::atoi(argv[3]), std::atoi(argv[4]), argc == 6);
    });
}
