#include "app/lifecycle.h"

#include "platform/dialogs.h"
#include "platform/program.h"

namespace Code {

void Main() {
    platform::ShowMessage("Pelbo 1.0 starts; its main window is still being built.", "Pelbo",
                          platform::DialogButtons::Ok);
    platform::EndProgram();
}

}  // namespace Code
