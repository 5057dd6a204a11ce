# An option turned on from the keyboard takes the value typed into its field, and Enter starts.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file b.bin 100
e2e_ini
e2e_launch
e2e_main_layout
e2e_click_file 0               # the file list has the focus
# Tab order from the list: folder tree, drive, Exit, About (Start is disabled), then Crop.
e2e_key Tab Tab Tab Tab Tab space Tab ctrl+a
e2e_type 30
e2e_key Return
e2e_answer 'Done!' Return
e2e_exit

e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 0 30)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA" a.bin processed
e2e_expect_ini crop_text=30 crop_tag=8192 crop_colour=-2147483643 crop_check=1
