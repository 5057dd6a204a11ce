# A subfolder entered from the folder tree is where the files are trimmed, and is remembered.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file top.bin 100
e2e_file inner.bin 100 "$E2E_DATA/sub"
e2e_ini skip_text=25 skip_tag=25 skip_check=1
e2e_launch
e2e_key Tab Down Return        # the tree: from the folder shown to its first subfolder, enter it
e2e_main_layout
e2e_click_file 0
e2e_key Return
e2e_answer 'Done!' Return
e2e_exit

e2e_expect_bytes "$E2E_DATA/sub/inner.bin" <(e2e_pattern 25 75)
e2e_expect_bytes "$E2E_DATA/sub/inner.bin.bak" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/top.bin" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA/sub" inner.bin processed
e2e_expect_log "$E2E_DATA"
e2e_expect_ini folder="$E2E_DATA/sub"
