# Two windows of the program on one folder of 300 files, Ctrl+A and Start in both 0.05 s apart:
# no file is trimmed twice without a prompt. Whatever the second window meets ("Error# 55"
# while the first run works, or the question before each file the first run trimmed), Escape
# answers it, and every original is then in its backup, every file trimmed once.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
count=300
for i in $(seq -w 1 $count); do
    e2e_file "f$i.bin" $((64 << 10))
done
e2e_ini 6=10 11=1
e2e_launch
first_pid="$E2E_PROGRAM_PID"
first_main="$E2E_MAIN"
E2E_HELPER_PIDS="$first_pid"  # stopped by the cleanup too
e2e_launch_again
second_pid="$E2E_PROGRAM_PID"
second_main="$E2E_MAIN"

for main in "$first_main" "$second_main"; do
    e2e_focus "$main"
    e2e_key ctrl+a
done
e2e_focus "$first_main"
e2e_key Return
sleep 0.05
e2e_focus "$second_main"
e2e_key Return

# answer_shown PID TITLE KEY: where that program shows TITLE, presses KEY there and waits for
# that window to go; false when it shows none.
answer_shown() {
    E2E_PROGRAM_PID="$1"
    local id
    id="$(e2e_find_title "$2")"
    [ -n "$id" ] || return 1
    e2e_focus "$id"
    e2e_key "$3"
    e2e_poll "$E2E_WAIT" e2e_window_gone "$2" "$id" || e2e_fail "the window '$2' stays"
}

# Each window's dialogs are answered with Escape until it has shown "Done!" or, refused, has
# nothing left up.
declare -A done refused
deadline=$((SECONDS + 120))
while [ -z "${done[$first_pid]:-}" ] || [ -z "${done[$second_pid]:-}" ]; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the two runs did not settle"
    for pid in "$first_pid" "$second_pid"; do
        [ -z "${done[$pid]:-}" ] || continue
        if answer_shown "$pid" 'Error# 55' Escape; then
            refused[$pid]=1
        fi
        answer_shown "$pid" 'Trim again' Escape || true
        if answer_shown "$pid" 'Done!' Return; then
            done[$pid]=1
        elif [ -n "${refused[$pid]:-}" ] && [ -z "$(e2e_progress_window)" ] &&
            [ -z "$(e2e_find_title 'Error# 55')" ] && [ -z "$(e2e_find_title 'Trim again')" ]; then
            done[$pid]=1
        fi
    done
    sleep 0.05
done
e2e_note "refused: ${!refused[*]} (first $first_pid, second $second_pid)"

E2E_PROGRAM_PID="$second_pid" E2E_MAIN="$second_main"
e2e_exit
E2E_PROGRAM_PID="$first_pid" E2E_MAIN="$first_main" E2E_HELPER_PIDS=""
e2e_exit

for i in $(seq -w 1 $count); do
    cmp -s "$E2E_DATA/f$i.bin.bak" <(e2e_pattern 0 $((64 << 10))) ||
        e2e_fail "f$i.bin.bak is not the original"
    cmp -s "$E2E_DATA/f$i.bin" <(e2e_pattern 10 $(((64 << 10) - 10))) ||
        e2e_fail "f$i.bin is not trimmed once"
done
lines="$(wc -l <"$E2E_DATA/pelbo.log")"
[ "$lines" -eq "$count" ] || e2e_fail "the log holds $lines lines, not $count"
