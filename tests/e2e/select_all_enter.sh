# Ctrl+A in the file list selects every file and Enter presses Start, the default button.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file b.bin 5
e2e_ini crop_text=40 crop_tag=40 crop_check=1
e2e_launch
e2e_key ctrl+a Return
e2e_answer 'Done!' Return
e2e_exit

e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 0 40)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 0 5)
e2e_expect_bytes "$E2E_DATA/b.bin.bak" <(e2e_pattern 0 5)
e2e_expect_log "$E2E_DATA" a.bin processed b.bin notcropped
e2e_expect_ini crop_text=40 crop_tag=40 crop_colour=-2147483643 skip_check=0 crop_check=1
