# Root's run works in a shared sticky folder, as /tmp (here it waits on its question), while
# the user nobody starts a run there in a program of its own: nobody's Start is refused with
# "Error# 55" before it changes anything. Once root's run has ended, nobody's Retry goes on:
# its list was read before root's run, so it asks before each file, and No leaves them.
source "$(dirname "$0")/e2e.bash"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root, to act as another user" >&2; exit 77; }
e2e_begin "$@"
chmod 755 "$E2E_WORK"  # so that nobody reaches the shared folder and its own program
E2E_DATA="$E2E_WORK/shared"
mkdir -m 1777 "$E2E_DATA"
chmod 1777 "$E2E_DATA"
e2e_file a.bin 100
e2e_file b.bin 100
chmod 666 "$E2E_DATA"/*.bin
e2e_ini skip_text=10 skip_tag=10 skip_check=1
umask 000  # root's program makes a log that the folder's users may all write to
e2e_launch
umask 022
root_pid="$E2E_PROGRAM_PID"
root_main="$E2E_MAIN"

# nobody's own program, settings, home and runtime folder.
theirs="$E2E_WORK/nobody"
mkdir -p "$theirs/program" "$theirs/home" "$theirs/run"
cp "$E2E_PROGRAM_DIR/pelbo.ini" "$theirs/program/"
chmod 700 "$theirs/run"
chown -R nobody "$theirs"
# The program and its module under second names where the disk allows them, rather than
# copies: they stay root's, given after the chown, and nobody may run them.
place_program "$E2E_PROGRAM" "$theirs/program" link || fail "cannot place the program"
runuser -u nobody -- env -i HOME="$theirs/home" XDG_RUNTIME_DIR="$theirs/run" \
    DISPLAY="$DISPLAY" QT_QPA_PLATFORM=xcb PATH=/usr/bin:/bin \
    sh -c 'echo $$ >"$0.tmp" && mv "$0.tmp" "$0" && cd "$1" && exec ./pelbo' \
    "$theirs/pid" "$theirs/program" >"$E2E_WORK/nobody.out" 2>&1 &
E2E_HELPER_PIDS="$!"
poll "$TEST_WAIT" test -s "$theirs/pid" || fail "the program was not started as nobody"
nobody_pid="$(cat "$theirs/pid")"
E2E_HELPER_PIDS="$E2E_HELPER_PIDS $nobody_pid $root_pid"
E2E_PROGRAM_PID="$nobody_pid"
e2e_wait_title Pelbo
nobody_main="$WINDOW"

E2E_PROGRAM_PID="$root_pid" E2E_MAIN="$root_main"
e2e_focus "$E2E_MAIN"
e2e_key ctrl+a Return
e2e_answer 'Done!' Return
e2e_focus "$E2E_MAIN"
e2e_key Return
e2e_wait_title 'Trim again'  # root's run holds the folder while it asks

E2E_PROGRAM_PID="$nobody_pid" E2E_MAIN="$nobody_main"
e2e_focus "$E2E_MAIN"
e2e_key ctrl+a Return
e2e_wait_title 'Error# 55'
e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA" a.bin processed b.bin processed

E2E_PROGRAM_PID="$root_pid" E2E_MAIN="$root_main"
e2e_answer 'Trim again' Return
e2e_answer 'Trim again' Return
e2e_answer 'Done!' Return

E2E_PROGRAM_PID="$nobody_pid" E2E_MAIN="$nobody_main"
e2e_answer 'Error# 55' Return
e2e_answer 'Trim again' Return
e2e_answer 'Trim again' Return
e2e_answer 'Done!' Return
e2e_focus "$E2E_MAIN"
e2e_key Escape
poll "$TEST_WAIT" eval '! kill -0 "$nobody_pid" 2>/dev/null' || fail "nobody's program did not end"

E2E_PROGRAM_PID="$root_pid" E2E_MAIN="$root_main" E2E_HELPER_PIDS=""
e2e_exit
e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/b.bin.bak" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA" a.bin processed b.bin processed
