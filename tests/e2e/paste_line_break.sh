# A number pasted with line breaks, as copied from a table or a terminal, lands in the field as
# one line: Start uses it, and exit writes a whole pelbo.ini that the next start takes.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_ini
e2e_launch
e2e_main_layout
e2e_click "$E2E_MAIN" "$CHECK_X" "$SKIP_Y" # Skip on: its field opens with 1024
e2e_key Tab ctrl+a
e2e_clipboard $'1\r\n2\n'
e2e_key ctrl+v
e2e_click_file 0
e2e_key Return
e2e_answer 'Done!' Return
e2e_exit
e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 12 88)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA" a.bin processed
e2e_expect_ini skip_text=12 skip_tag=1024 skip_colour=-2147483643 skip_check=1 folder="$E2E_DATA"

# The file is whole, so the next start takes it (a deleted one would leave the option off and
# the home folder shown); the option on shows the number left in it, and remembers 1024.
e2e_launch
e2e_exit
e2e_expect_ini skip_text=12 skip_tag=1024 skip_colour=-2147483643 skip_check=1 folder="$E2E_DATA"
