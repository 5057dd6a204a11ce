#include "app/lifecycle.h"

#include <cstdint>
#include <memory>
#include <new>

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

std::unique_ptr<frmMain>& TheMainForm() {
    static std::unique_ptr<frmMain> form;
    return form;
}

std::unique_ptr<frmAbout>& TheAboutForm() {
    static std::unique_ptr<frmAbout> form;
    return form;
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
    TheAboutForm() = std::make_unique<frmAbout>();
    auto& form = TheMainForm();
    form = std::make_unique<frmMain>();
    form->About = TheAboutForm().get();
    form->Form.OnUnload = [](std::int16_t& Cancel) { Form_Unload(Cancel); };
    // A Yes to ending the program unloads the main window, which runs the shut-down; during
    // the shut-down itself that unload finds the window going already and the end follows.
    SetShutDownHandler([] { MainForm().Form.Unload(); });
    platform::SetHandlerFailureHandler(ReportUnhandledFailure);

    form->Form.Show();
    LoadSettings(*form);
    UpdateStartEnabled(*form);
    RetryStep([&] { form->RefreshFiles(); });
}

void ShutDown() {
    SaveSettings(MainForm());
    TheAboutForm()->Form.Unload();
    // Reached from the main window's unload, so this unload finds it going already.
    MainForm().Form.Unload();
    platform::EndProgram();
}

frmMain& MainForm() {
    return *TheMainForm();
}

void DestroyWindows() {
    SetShutDownHandler({});
    platform::SetHandlerFailureHandler({});
    TheMainForm().reset();
    TheAboutForm().reset();
}

}  // namespace Code
