# Two windows of the program on one folder of 20 files, Ctrl+A and Start in both 0.05 s apart:
# no file is trimmed twice without a prompt. Whatever the second window meets ("Error# 55"
# while the first run works, or the question before each file the first run trimmed), Escape
# answers it, and every original is then in its backup, every file trimmed once.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
count=20
size=$((256 << 10))
for i in $(seq -w 1 $count); do
    e2e_file "f$i.bin" "$size"
done
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch
first_pid="$E2E_PROGRAM_PID"
first_main="$E2E_MAIN"
E2E_HELPER_PIDS="$first_pid"  # stopped by the cleanup too
e2e_launch_again
second_pid="$E2E_PROGRAM_PID"
second_main="$E2E_MAIN"

# press_in WINDOW KEY: gives WINDOW the keyboard and presses KEY there; false when it did not
# get it. With two programs up, the window manager may give the focus to the other one's window
# at any moment, where an Escape would press Exit: the key is pressed only while WINDOW has it.
press_in() {
    e2e_focus "$1"
    e2e_key_to "$1" "$2"
}

# answer_shown PID TITLE KEY: where that program shows TITLE, presses KEY there and waits for
# that window to go; false when it shows none or the key could not be given to it.
answer_shown() {
    E2E_PROGRAM_PID="$1"
    local id
    id="$(e2e_find_title "$2")"
    [ -n "$id" ] || return 1
    press_in "$id" "$3" || return 1
    poll "$TEST_WAIT" e2e_window_gone "$2" "$id" || fail "the window '$2' stays"
}

for main in "$first_main" "$second_main"; do
    poll "$TEST_WAIT" press_in "$main" ctrl+a || fail "the window $main did not get the keyboard"
done
poll "$TEST_WAIT" press_in "$first_main" Return || fail "the first window did not get the keyboard"
sleep 0.05
poll "$TEST_WAIT" press_in "$second_main" Return || fail "the second window did not get the keyboard"

# Each window's dialogs are answered with Escape until it has shown "Done!" or, after it showed
# something, has had nothing up for five seconds. A window that shows nothing at all for seconds (no progress window, which a
# run brings up after half a second, and no dialog) lost its Return to the window manager's
# focus: it is pressed there again.
declare -A done refused seen main_of pressed_at quiet_since
main_of[$first_pid]="$first_main"
main_of[$second_pid]="$second_main"
pressed_at[$first_pid]=$SECONDS
pressed_at[$second_pid]=$SECONDS
deadline=$((SECONDS + 240))
while [ -z "${done[$first_pid]:-}" ] || [ -z "${done[$second_pid]:-}" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the two runs did not settle"
    for pid in "$first_pid" "$second_pid"; do
        [ -z "${done[$pid]:-}" ] || continue
        E2E_PROGRAM_PID="$pid"
        [ -z "$(e2e_progress_window)" ] || { seen[$pid]=1; unset "quiet_since[$pid]"; }
        if answer_shown "$pid" 'Error# 55' Escape; then
            refused[$pid]=1 seen[$pid]=1
            unset "quiet_since[$pid]"
        fi
        if answer_shown "$pid" 'Trim again' Escape; then
            seen[$pid]=1
            unset "quiet_since[$pid]"
        fi
        if answer_shown "$pid" 'Done!' Return; then
            done[$pid]=1
        elif [ -n "${seen[$pid]:-}" ] && [ -z "$(e2e_progress_window)" ] &&
            [ -z "$(e2e_find_title 'Error# 55')" ] && [ -z "$(e2e_find_title 'Trim again')" ] &&
            [ -z "$(e2e_find_title 'Done!')" ]; then
            # Nothing up after a run: refused, or its "Done!" closed by a key that went to it
            # as the window manager moved the focus. Over once it stays so for five seconds.
            quiet_since[$pid]="${quiet_since[$pid]:-$SECONDS}"
            [ $((SECONDS - quiet_since[$pid])) -lt 5 ] || done[$pid]=1
        elif [ -z "${seen[$pid]:-}" ] && [ $((SECONDS - pressed_at[$pid])) -ge 3 ]; then
            e2e_note "pressing Start again in the window of $pid"
            press_in "${main_of[$pid]}" Return || true
            pressed_at[$pid]=$SECONDS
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
    cmp -s "$E2E_DATA/f$i.bin.bak" <(e2e_pattern 0 "$size") ||
        fail "f$i.bin.bak is not the original"
    cmp -s "$E2E_DATA/f$i.bin" <(e2e_pattern 10 $((size - 10))) ||
        fail "f$i.bin is not trimmed once"
done
lines="$(wc -l <"$E2E_DATA/pelbo.log")"
[ "$lines" -eq "$count" ] || fail "the log holds $lines lines, not $count"
