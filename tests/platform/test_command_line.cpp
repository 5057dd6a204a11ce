#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/command_line.h"

namespace {

using Request = platform::CommandLine::Request;

struct Arguments {
    std::vector<const char*> given;  // after the program's name
    Request request;
    const char* problem;
    std::vector<std::string> paths = {};  // the folder or files the window is to show
};

std::ostream& operator<<(std::ostream& out, const Arguments& c) {
    out << "pelbo";
    for (const char* argument : c.given) {
        out << " '" << argument << "'";
    }
    return out;
}

class CommandLines : public ::testing::TestWithParam<Arguments> {};

TEST_P(CommandLines, AskForWhatTheySay) {
    const auto& c = GetParam();
    std::vector<const char*> argv{"pelbo"};
    argv.insert(argv.end(), c.given.begin(), c.given.end());
    const auto line = platform::ReadCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line.request, c.request);
    EXPECT_EQ(line.problem, c.problem);
    EXPECT_EQ(line.paths, c.paths);
}

INSTANTIATE_TEST_SUITE_P(
    Ours, CommandLines,
    ::testing::Values(Arguments{{}, Request::Run, ""}, Arguments{{"--help"}, Request::Help, ""},
                      Arguments{{"-h"}, Request::Help, ""},
                      Arguments{{"--version"}, Request::Version, ""},
                      Arguments{{"-v"}, Request::Version, ""},
                      // As with Qt's own parser, the version wins over the help.
                      Arguments{{"--help", "--version"}, Request::Version, ""},
                      Arguments{{"--"}, Request::Run, ""}));

INSTANTIATE_TEST_SUITE_P(
    Qts, CommandLines,
    ::testing::Values(Arguments{{"-style", "Fusion"}, Request::Run, ""},
                      Arguments{{"--style", "Fusion"}, Request::Run, ""},
                      Arguments{{"-style=Fusion"}, Request::Run, ""},
                      Arguments{{"-display", ":1", "-reverse", "--version"}, Request::Version, ""},
                      // A value is the next argument, whatever it looks like, as Qt reads it.
                      Arguments{{"-qwindowtitle", "--help"}, Request::Run, ""},
                      Arguments{{"-platform", "offscreen", "-widgetcount"}, Request::Run, ""}));

INSTANTIATE_TEST_SUITE_P(
    Wrong, CommandLines,
    ::testing::Values(
        Arguments{{"--frob"}, Request::Wrong, "unknown option '--frob'"},
        // A wrong argument is named even when help was asked for too.
        Arguments{{"--help", "-x"}, Request::Wrong, "unknown option '-x'"},
        Arguments{{"-help"}, Request::Wrong, "unknown option '-help'"},
        Arguments{{"-Style", "Fusion"}, Request::Wrong, "unknown option '-Style'"},
        // Qt takes away one leading dash, not two.
        Arguments{{"---style", "Fusion"}, Request::Wrong, "unknown option '---style'"},
        Arguments{{"-style"}, Request::Wrong, "option '-style' needs a value"},
        Arguments{{"--display"}, Request::Wrong, "option '--display' needs a value"},
        Arguments{{"notes.txt", "--frob"}, Request::Wrong, "unknown option '--frob'"}));

// Anything else names a folder or a file for the window, its bytes as they are.
INSTANTIATE_TEST_SUITE_P(
    Places, CommandLines,
    ::testing::Values(
        Arguments{{"notes.txt"}, Request::Run, "", {"notes.txt"}},
        Arguments{{"/tmp", "a b", "caf\xE9"}, Request::Run, "", {"/tmp", "a b", "caf\xE9"}},
        Arguments{{"-"}, Request::Run, "", {"-"}}, Arguments{{""}, Request::Run, "", {""}},
        Arguments{{"-style", "Fusion", "docs", "-reverse"}, Request::Run, "", {"docs"}},
        // After "--" an option's spelling is a name too.
        Arguments{{"--", "--help", "-style", "--"}, Request::Run, "", {"--help", "-style", "--"}},
        Arguments{{"a", "--", "-b"}, Request::Run, "", {"a", "-b"}},
        Arguments{{"docs", "--version"}, Request::Version, ""}));

}  // namespace
