// The window module's entry: the program loads it when it is to open its window.

#include "app/lifecycle.h"
#include "platform/application.h"
#include "platform/program.h"

extern "C" __attribute__((visibility("default"))) int pelbo_window_main(int argc, char** argv,
                                                                        bool installed) {
    platform::SetInstalledProgram(installed);
    return platform::RunApplication(argc, argv, Code::Main, Code::DestroyWindows);
}
