# Sourced by the tests of the installed program.
#
# run_program USER HOME PROGRAM DISPLAY [ARGUMENT...]: starts PROGRAM as USER from /, with only
# HOME, PATH, XDG_RUNTIME_DIR ($HOME/run, made here) and DISPLAY in its environment, waits for
# its window, checks that the window's class is $class (the one the desktop entry names, when
# set), and presses Escape there, as a person ends it; then checks it ended well. Needs
# tests/support/shell_test.bash.
run_program() {
    local user="$1" home="$2" program="$3" display="$4" pid="" window="" status=0
    shift 4
    mkdir -p "$home/run"
    chmod 700 "$home/run"
    chown "$user" "$home/run"
    rm -f "$home/pid"
    runuser -u "$user" -- env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home/run" \
        DISPLAY="$display" sh -c 'echo $$ >"$0.tmp" && mv "$0.tmp" "$0" && cd / && exec "$@"' \
        "$home/pid" "$program" "$@" &
    local runner=$!
    poll "$TEST_WAIT" test -s "$home/pid" || fail "the program was not started as $user"
    pid="$(cat "$home/pid")"
    window="$(timeout "$TEST_WAIT" xdotool search --sync --onlyvisible --all --pid "$pid" \
        --name '^Pelbo$' | head -n 1)" || fail "no window of the program appeared"
    if [ -n "${class:-}" ]; then
        xprop -id "$window" WM_CLASS | grep -q "\"$class\"\$" ||
            fail "the window's class is not $class: $(xprop -id "$window" WM_CLASS)"
    fi
    xdotool windowfocus --sync "$window" key Escape
    timeout "$TEST_WAIT" tail --pid="$pid" -f /dev/null ||
        fail "the program did not end after Escape"
    wait "$runner" || status=$?
    [ "$status" = 0 ] || fail "the program ended with status $status"
}
