# File > Restore from backup (Alt+F, R) puts a trimmed file's backup back under its name and
# the trimmed content under the backup name; a selected file without a backup is named in a
# dialog and left as it is.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file c.bin 300
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch
e2e_main_layout
e2e_click_file 0
e2e_key Return
e2e_answer 'Done!' Return
e2e_focus "$E2E_MAIN"
e2e_key ctrl+a alt+f r
e2e_answer 'Restore from backup' Return
e2e_answer 'Done!' Return
e2e_exit

e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/c.bin" <(e2e_pattern 0 300)
e2e_expect_missing "$E2E_DATA/c.bin.bak"
e2e_expect_log "$E2E_DATA" a.bin processed a.bin restored
