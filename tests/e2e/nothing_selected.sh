# Start with no file selected says so and changes nothing.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_ini skip_text=1024 skip_check=1
e2e_launch
e2e_key alt+s
e2e_answer 'Duh!' Return
e2e_exit

e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 0 100)
e2e_expect_missing "$E2E_DATA/a.bin.bak"
e2e_expect_log "$E2E_DATA"
e2e_expect_ini skip_text=1024 skip_check=1 folder="$E2E_DATA"
