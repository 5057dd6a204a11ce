#include "app/lifecycle.h"

#include <cstdint>
#include <memory>
#include <new>

#include "platform/errors.h"
#include "platform/events.h"
#include "platform/program.h"
#include "prompt/prompt.h"
#include "ui/frm_main.h"
#include "ui/retry.h"
#include "ui/start_rule.h"

namespace Code {

namespace {

std::unique_ptr<frmMain>& TheMainForm() {
    static std::unique_ptr<frmMain> form;
    return form;
}

void Form_Unload(std::int16_t& /*Cancel*/) {
    ShutDown();
}

// A failure no handler took, from an event of the window: the user hears of it, and what
// the event had started is given up.
void ReportUnhandledFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const platform::Error& error) {
        ErrorPrompt(error.Number());
    } catch (const std::bad_alloc&) {
        ErrorPrompt(platform::err::OutOfMemory);
    }
}

}  // namespace

void Main() {
    auto& form = TheMainForm();
    form = std::make_unique<frmMain>();
    form->Form.OnUnload = [](std::int16_t& Cancel) { Form_Unload(Cancel); };
    SetShutDownHandler([] { MainForm().Form.Unload(); });
    platform::SetHandlerFailureHandler(ReportUnhandledFailure);

    form->Form.Show();
    UpdateStartEnabled(*form);
    RetryStep([&] { form->RefreshFiles(); });
}

void ShutDown() {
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
}

}  // namespace Code
