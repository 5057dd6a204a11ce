# After a run the file list still shows the files as they were, and the focus is back where
# Enter presses Start: Start again asks before trimming each file once more, and Enter (No,
# the default) or Escape leaves it, so the backups keep the originals. F5 reads the list
# afresh, and Start then trims again without asking.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file b.bin 100
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch
e2e_key ctrl+a Return
e2e_answer 'Done!' Return
e2e_focus "$E2E_MAIN"
e2e_key Return
e2e_answer 'Trim again' Return
e2e_answer 'Trim again' Escape
e2e_answer 'Done!' Return

e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/b.bin.bak" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA" a.bin processed b.bin processed

e2e_focus "$E2E_MAIN"
e2e_key F5 Return
e2e_answer 'Done!' Return
e2e_exit

e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 20 80)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 20 80)
e2e_expect_bytes "$E2E_DATA/b.bin.bak" <(e2e_pattern 10 90)
e2e_expect_log "$E2E_DATA" a.bin processed b.bin processed a.bin processed b.bin processed
