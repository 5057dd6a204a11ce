# A number typed into an option that is on is what the next start shows and what its Start
# uses; the value the field offered stays remembered beside it.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_ini
e2e_launch
e2e_main_layout
e2e_click "$E2E_MAIN" "$CHECK_X" "$SKIP_Y"   # Skip on: the field offers 1024
e2e_key Tab ctrl+a
e2e_type 5
e2e_exit
e2e_expect_ini skip_text=5 skip_tag=1024 skip_colour=-2147483643 skip_check=1

e2e_launch
e2e_key ctrl+a Return
e2e_answer 'Done!' Return
e2e_exit
e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 5 95)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA" a.bin processed
e2e_expect_ini skip_text=5 skip_tag=1024 skip_colour=-2147483643 skip_check=1
