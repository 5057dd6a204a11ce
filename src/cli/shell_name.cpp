#include "cli/shell_name.h"

#include <algorithm>
#include <string_view>

#include "platform/names.h"

namespace Code {

namespace {

bool Plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

// Inside $'...' a backslash and a quote are escaped; between them DisplayName shows each
// byte that is no printable UTF-8 as \xNN. Neither byte occurs inside a UTF-8 character, so
// cutting the name at them splits no character.
std::string AnsiCQuoted(const std::string& name) {
    std::string quoted = "$'";
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = name.find_first_of("\\'", from);
        quoted += platform::DisplayName(name.substr(from, at - from));
        if (at == std::string::npos) {
            break;
        }
        quoted += name[at] == '\\' ? "\\\\" : "\\'";
        from = at + 1;
    }
    return quoted + "'";
}

}  // namespace

std::string ShellName(const std::string& name) {
    if (!name.empty() && std::all_of(name.begin(), name.end(), Plain)) {
        return name;
    }
    if (platform::DisplayName(name) != name) {
        return AnsiCQuoted(name);
    }
    std::string quoted = "'";
    for (const char c : name) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace Code
