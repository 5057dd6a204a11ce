# Files picked with a click and a Ctrl-click are trimmed by the Start button; the one left
# out stays as it was.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file b.bin 200
e2e_file c.bin 300
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch
e2e_main_layout
e2e_click_file 0
e2e_click_file 2 ctrl
e2e_click "$E2E_MAIN" "$START_X" "$BUTTON_Y"
e2e_answer 'Done!' Return
e2e_exit

e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 0 200)
e2e_expect_missing "$E2E_DATA/b.bin.bak"
e2e_expect_bytes "$E2E_DATA/c.bin" <(e2e_pattern 10 290)
e2e_expect_bytes "$E2E_DATA/c.bin.bak" <(e2e_pattern 0 300)
e2e_expect_log "$E2E_DATA" a.bin processed c.bin processed
e2e_expect_ini skip_text=10 skip_tag=10 skip_colour=-2147483643 skip_check=1 crop_check=0 \
    window_state=0 folder="$E2E_DATA"
