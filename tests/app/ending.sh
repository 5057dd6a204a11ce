#!/usr/bin/env bash
# How the program ends when asked from outside, as a user's session meets it: on a private
# Xvfb, the program copied into a folder of its own (its settings file goes there).
# usage: ending.sh PROGRAM SCENARIO
#   signals       SIGTERM, SIGHUP and SIGINT each end it through the shut-down: settings saved
#   display-idle  the X server goes away while the program waits: it ends, without a crash
#   display-trim  the X server goes away during a trim: no crash, no original lost
#   term-trim     SIGTERM during a trim of two files: the first is finished, the second left
#                 alone, the settings saved
set -euo pipefail
program="$1"
scenario="$2"
source "$(dirname "$0")/../support/shell_test.bash"
test_case="$scenario"
need_tools Xvfb xdotool strace cmp setpriv

work="$(scratch_folder)"
pelbo_pid=""
cleanup() {
    [ -n "$pelbo_pid" ] && kill -KILL "$pelbo_pid" 2>/dev/null || true
    [ -n "${X_SERVER_PID:-}" ] && kill "$X_SERVER_PID" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail_details() {
    [ -f "$work/pelbo.out" ] && sed 's/^/  program: /' "$work/pelbo.out" >&2
}

start_display() {
    start_x_server "$work" -screen 0 1280x1024x24
    xdotool getdisplaygeometry >/dev/null || fail "Xvfb on $DISPLAY does not answer"
}

mkdir -p "$work/bin" "$work/files" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_QPA_PLATFORM
source "$(dirname "$0")/../support/place_program.bash"
place_program "$program" "$work/bin" link
ini="$work/bin/pelbo.ini"

start_program() {
    (cd "$work/bin" && exec ./pelbo) >"$work/pelbo.out" 2>&1 &
    pelbo_pid=$!
}

# Waits until at least $1 windows titled "Pelbo" are shown (the main window, the progress).
wait_windows() {
    poll "$TEST_WAIT" windows_shown "$1" || fail "$1 window(s) never showed"
}

windows_shown() {
    [ "$(xdotool search --onlyvisible --name '^Pelbo$' 2>/dev/null | wc -l)" -ge "$1" ] && return 0
    kill -0 "$pelbo_pid" 2>/dev/null || fail "the program ended early"
    return 1
}

# Waits for the program to end and sets $status to its exit status; one above 128 is a
# death by a signal.
wait_program() {
    status=0
    wait "$pelbo_pid" || status=$?
    pelbo_pid=""
}

# Waits for the end; $1 is the exit status it must have, or "any" for any but a signal's.
expect_clean_end() {
    wait_program
    if [ "$1" = any ]; then
        [ "$status" -lt 128 ] || fail "ended by signal $((status - 128))"
    else
        [ "$status" = "$1" ] || fail "exit status $status, expected $1"
    fi
    if grep -q -e 'AddressSanitizer' -e 'runtime error' -e 'Segmentation' "$work/pelbo.out"; then
        fail "the program crashed on its way out"
    fi
}

# A first run ended by SIGTERM writes the settings file the trims start from.
first_settings() {
    start_program
    wait_windows 1
    kill -TERM "$pelbo_pid"
    expect_clean_end 0
    expect_settings "$ini" folder="$work/bin"
}

# Two files of 4 MiB; skip 10 on, in their folder; a copy slowed down by strace (half a second
# for each MiB read) so that the trim of each lasts some seconds. Then both files are selected
# and Start is pressed.
start_slow_trim() {
    head -c $((4 << 20)) /dev/urandom >"$work/files/a"
    head -c $((4 << 20)) /dev/urandom >"$work/files/b"
    mkdir "$work/originals"
    cp "$work/files/a" "$work/files/b" "$work/originals/"
    first_settings
    settings_set "$ini" skip_text=10 skip_tag=10 skip_check=1 folder="$work/files"
    start_program
    wait_windows 1
    local calls=pread64,pwrite64,read,write,copy_file_range,splice,sendfile
    strace -f -qq -o /dev/null -p "$pelbo_pid" -e trace="$calls" \
        -e inject="$calls":delay_enter=500000 -P "$work/files/a" -P "$work/files/b" &
    # Starting the run before strace holds every thread would let the trim go at full speed.
    poll "$TEST_WAIT" traced || fail "strace did not take hold of the program"
    local main
    main="$(xdotool search --onlyvisible --name '^Pelbo$' | head -1)"
    xdotool windowfocus --sync "$main"
    xdotool key --delay 50 ctrl+a Return
    wait_windows 2
}

# traced: every thread of the program is held by a tracer.
traced() {
    local status
    for status in /proc/"$pelbo_pid"/task/*/status; do
        grep -q '^TracerPid:[[:space:]]*[1-9]' "$status" 2>/dev/null || return 1
    done
}

# Each original is still whole: in its own name, or in the backup beside it.
expect_originals_kept() {
    for name in a b; do
        cmp -s "$work/originals/$name" "$work/files/$name" ||
            cmp -s "$work/originals/$name" "$work/files/$name.bak" ||
            fail "the original of $name is lost"
    done
}

start_display
case "$scenario" in
    display-*)
        # Without a display the program ends at once, freeing nothing that it or its libraries
        # (D-Bus, fontconfig) hold: a sanitizer build's leak report then says nothing.
        export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
        ;;
esac
case "$scenario" in
    signals)
        first_settings
        # Skip on, as the program writes it: the field shows its remembered value in the
        # window colour.
        settings_set "$ini" skip_text=1024 skip_colour=-2147483643 skip_check=1 about_top=300 \
            folder="$work/files"
        cp "$ini" "$work/expected.ini"
        for signal in HUP INT; do
            start_program
            wait_windows 1
            kill -"$signal" "$pelbo_pid"
            expect_clean_end 0
            cmp -s "$ini" "$work/expected.ini" || fail "SIG$signal: the settings came back changed"
        done
        ;;
    display-idle)
        start_program
        wait_windows 1
        kill "$X_SERVER_PID"
        expect_clean_end any
        ;;
    display-trim)
        start_slow_trim
        # A request written to the dead display's socket must fail, not kill the program in
        # the trim by SIGPIPE (which the race with its reading of the socket makes rare).
        sig_ign="$(awk '/^SigIgn:/ {print $2}' /proc/"$pelbo_pid"/status)"
        (((0x$sig_ign >> 12) & 1)) || fail "SIGPIPE is not ignored (SigIgn $sig_ign)"
        kill "$X_SERVER_PID"
        expect_clean_end any
        expect_originals_kept
        ;;
    term-trim)
        start_slow_trim
        kill -TERM "$pelbo_pid"
        expect_clean_end 0
        tail -c +11 "$work/originals/a" | cmp -s - "$work/files/a" || fail "a is not trimmed"
        cmp -s "$work/originals/a" "$work/files/a.bak" || fail "a.bak is not the original"
        cmp -s "$work/originals/b" "$work/files/b" || fail "b was touched"
        [ ! -e "$work/files/b.bak" ] || fail "b has a backup"
        [ "$(wc -l <"$work/files/pelbo.log")" = 1 ] || fail "the log does not hold one line"
        expect_settings "$ini" folder="$work/files"
        ;;
    *)
        fail "unknown scenario"
        ;;
esac
echo "ok: $scenario"
