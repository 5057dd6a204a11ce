#include "app/lifecycle.h"

#include <cstdint>
#include <new>
#include <utility>

#include "app/start_places.h"
#include "platform/end_requests.h"
#include "platform/errors.h"
#include "platform/events.h"
#include "platform/program.h"
#include "prompt/prompt.h"
#include "settings/settings.h"
#include "ui/frm_about.h"
#include "ui/frm_main.h"
#include "ui/start_rule.h"

namespace Code {

namespace {

// The windows Main makes. They are held by a plain pointer, which the end of the process
// leaves alone: a library that calls exit() (Qt does, when the display goes away) must not
// destroy windows after the connection to the display is gone. They are destroyed only on
// purpose, while the windowing platform still stands.
struct Windows {
    frmAbout about;  // made first: the main window refers to it
    frmMain main;
};

Windows*& TheWindows() {
    static Windows* windows = nullptr;
    return windows;
}

// The unload always goes through: Cancel is left as it is.
void Form_Unload(std::int16_t& /*Cancel*/) {
    // Back to the normal state first, so the geometry saved is that of the normal window.
    MainForm().Form.SetWindowState(platform::Window::Normal);
    ShutDown();
}

// A failure no handler took, from an event of the window: the user hears of it, and what
// the event had started is given up. A failure that is no numbered error is a fault of the
// program itself, offered as such with the question whether to end.
void ReportUnhandledFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::Error& error) {
        ErrorPrompt(error.Number());
    } catch (const std::bad_alloc&) {
        ErrorPrompt(platform::err::OutOfMemory);
    } catch (...) {
        ErrorPrompt(platform::err::InternalError);
    }
}

}  // namespace

void Main() {
    TheWindows() = new Windows;
    frmMain& form = TheWindows()->main;
    form.About = &TheWindows()->about;
    form.Form.OnUnload = [](std::int16_t& Cancel) { Form_Unload(Cancel); };
    // A Yes to ending the program unloads the main window, which runs the shut-down; during
    // the shut-down itself that unload finds the window going already and the end follows.
    // An end asked for from outside (a signal, the session's end) takes the same way.
    SetShutDownHandler([] { MainForm().Form.Unload(); });
    platform::SetEndRequestHandler([] { MainForm().Form.Unload(); });
    platform::SetHandlerFailureHandler(ReportUnhandledFailure);

    form.Form.Show();
    LoadSettings(form);
    ShowStartPlaces(form);
    UpdateStartEnabled(form);
    RetryStep([&] { form.RefreshFiles(); });
}

void ShutDown() {
    SaveSettings(MainForm());
    TheWindows()->about.Form.Unload();
    // Reached from the main window's unload, so this unload finds it going already.
    MainForm().Form.Unload();
    platform::EndProgram();
}

frmMain& MainForm() {
    return TheWindows()->main;
}

void DestroyWindows() {
    SetShutDownHandler({});
    platform::SetEndRequestHandler({});
    platform::SetHandlerFailureHandler({});
    delete std::exchange(TheWindows(), nullptr);
}

}  // namespace Code
