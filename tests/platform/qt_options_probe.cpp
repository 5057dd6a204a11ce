// Checks that every option the program lets through for Qt is one Qt really takes: for each,
// a fresh process makes the application object with that option, and Qt must have taken it
// out of the arguments. Run once on the offscreen platform and once on X, where the X-only
// options count too. Prints the options Qt left and ends with 1 when there are any.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/command_line.h"

namespace {

using Form = platform::PlatformOption::Form;

// A value Qt accepts quietly enough, or the whole argument for a "name=value" option.
std::vector<std::string> ArgumentsFor(const platform::PlatformOption& option, bool doubleDash) {
    // Appended rather than "-" + name: GCC 12 at -O3 warns falsely (-Wrestrict) on the latter.
    std::string name = doubleDash ? "-" : "";
    name += option.name;
    if (option.form == Form::Alone) {
        return {name};
    }
    if (option.form == Form::WithEquals) {
        return {name + "Fusion"};
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    if (option.name == "-platform") {
        return {name, platform ? platform : "xcb"};
    }
    if (option.name == "-display") {
        return {name, display ? display : ":0"};
    }
    if (option.name == "-style") {
        return {name, "Fusion"};
    }
    if (option.name == "-stylesheet") {
        return {name, "/dev/null"};
    }
    if (option.name == "-qwindowgeometry" || option.name == "-geometry") {
        return {name, "100x100"};
    }
    return {name, "probe"};
}

// In a child process: does Qt take all of `arguments` out of argv?
bool QtTakes(const std::vector<std::string>& arguments) {
    const pid_t child = fork();
    if (child == 0) {
        std::vector<std::string> owned{"probe"};
        owned.insert(owned.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (auto& argument : owned) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        int argc = static_cast<int>(owned.size());
        QApplication application(argc, argv.data());
        std::_Exit(argc == 1 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

}  // namespace

int main() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const bool onX = platform != nullptr && std::string(platform) == "xcb";
    int left = 0;
    int tried = 0;
    for (const auto& option : platform::PlatformOptions()) {
        if (option.xOnly && !onX) {
            continue;
        }
        for (const bool doubleDash : {false, true}) {
            const auto arguments = ArgumentsFor(option, doubleDash);
            ++tried;
            if (!QtTakes(arguments)) {
                ++left;
                std::printf("Qt left the option %s\n", arguments.front().c_str());
            }
        }
    }
    std::printf("%d of %d spellings taken by Qt on %s\n", tried - left, tried,
                onX ? "X" : "offscreen");
    return left == 0 && tried > 0 ? 0 : 1;
}
