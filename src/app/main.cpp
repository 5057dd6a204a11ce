#include "app/command_line.h"
#include "app/lifecycle.h"
#include "platform/application.h"

int main(int argc, char** argv) {
    if (const auto status = Code::AnswerCommandLine(argc, argv)) {
        return *status;
    }
    return platform::RunApplication(argc, argv, Code::Main, Code::DestroyWindows);
}
