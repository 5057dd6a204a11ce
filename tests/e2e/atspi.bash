# What a screen reader hears, for the end-to-end scenarios: sourced after e2e.bash.
#
#     e2e_begin "$@"
#     atspi_begin                    # a session bus and an accessibility bus of this test alone
#     e2e_launch
#     tree="$(atspi_tree)"           # one line per accessible object: DEPTH|ROLE|NAME|STATES
#
# A missing bus or missing Python bindings fail the scenario, as any missing tool does.

# atspi_begin: starts the buses, to be ended with the rest, and has Qt speak on them.
atspi_begin() {
    local tool
    for tool in dbus-daemon /usr/libexec/at-spi-bus-launcher; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (./scripts/test installs it)"
    done
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
        fail "python3-pyatspi is not installed (./scripts/test installs it)"
    (orphan_guard dbus-daemon --session --nofork --print-address=3 3>"$E2E_WORK/bus") \
        >/dev/null 2>&1 &
    E2E_HELPER_PIDS="${E2E_HELPER_PIDS:-} $!"
    poll "$TEST_WAIT" test -s "$E2E_WORK/bus" || fail "the session bus did not start"
    DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$E2E_WORK/bus")"
    export DBUS_SESSION_BUS_ADDRESS
    (orphan_guard /usr/libexec/at-spi-bus-launcher --launch-immediately) >/dev/null 2>&1 &
    E2E_HELPER_PIDS="${E2E_HELPER_PIDS:-} $!"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# atspi_tree: what the program tells a screen reader of its windows now (see atspi_tree.py).
atspi_tree() {
    timeout 60 /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/atspi_tree.py" Pelbo ||
        fail "the program is not on the accessibility bus"
}

# atspi_expect PATTERN WHAT TREE: a line of the tree matches the extended regular expression.
atspi_expect() {
    grep -qE "$1" <<<"$3" || fail "$2; what a screen reader hears: $3"
}
