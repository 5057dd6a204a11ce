# After an error was cancelled, "Done" still comes up over the main window, owned by it.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file b.bin 100
mkdir -p "$E2E_DATA/a.bin.bak/inside" # a backup that cannot be removed
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch
e2e_key ctrl+a Return
e2e_wait_title 'Error# [0-9]*'
deadline=$((SECONDS + TEST_WAIT))
while [ "$SECONDS" -lt "$deadline" ]; do # Cancel every error the run meets, until it is done
    error="$(e2e_find_title 'Error# [0-9]*')"
    if [ -n "$error" ]; then
        e2e_focus "$error"
        e2e_key Escape
        # A second Escape while it closes would reach the window under it.
        poll "$TEST_WAIT" e2e_window_gone 'Error# [0-9]*' "$error" || fail "the error stays after Escape"
    fi
    done_window="$(e2e_find_title 'Done!')"
    [ -z "$done_window" ] || break
    sleep 0.04
done
[ -n "$done_window" ] || fail "no Done after the errors were cancelled"
transient="$(xprop -id "$done_window" WM_TRANSIENT_FOR | sed -n 's/.*# //p')"
[ "$((transient))" -eq "$((E2E_MAIN))" ] || fail "Done belongs to $transient, not to the main window"
e2e_geometry "$E2E_MAIN"
main_x=$X main_y=$Y main_w=$WIDTH main_h=$HEIGHT
e2e_geometry "$done_window"
centre_x=$((X + WIDTH / 2)) centre_y=$((Y + HEIGHT / 2))
[ "$centre_x" -gt "$main_x" ] && [ "$centre_x" -lt $((main_x + main_w)) ] &&
    [ "$centre_y" -gt "$main_y" ] && [ "$centre_y" -lt $((main_y + main_h)) ] ||
    fail "Done stands at $X,$Y, not over the main window at $main_x,$main_y"
e2e_focus "$done_window"
e2e_key Return
e2e_wait_gone 'Done!'
e2e_exit
e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 0 100)
[ -d "$E2E_DATA/a.bin.bak/inside" ] || fail "the folder in the backup's place is gone"
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 10 90)
e2e_expect_log "$E2E_DATA" b.bin processed
