#include "app/lifecycle.h"
#include "platform/application.h"

int main(int argc, char** argv) {
    return platform::RunApplication(argc, argv, Code::Main, Code::DestroyWindows);
}
