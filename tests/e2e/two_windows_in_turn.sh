# Two windows of the program on one folder, one run after the other: the second window's list
# was read before the first run, so its Start asks before each file, and No (Enter) leaves the
# files as the first run made them, the originals in their backups.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file b.bin 100
e2e_file c.bin 100
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch
first_pid="$E2E_PROGRAM_PID"
first_main="$E2E_MAIN"
E2E_HELPER_PIDS="$first_pid"  # stopped by the cleanup too
e2e_launch_again
second_pid="$E2E_PROGRAM_PID"
second_main="$E2E_MAIN"

E2E_PROGRAM_PID="$first_pid" E2E_MAIN="$first_main"
e2e_focus "$E2E_MAIN"
e2e_key ctrl+a Return
e2e_answer 'Done!' Return

E2E_PROGRAM_PID="$second_pid" E2E_MAIN="$second_main"
e2e_focus "$E2E_MAIN"
e2e_key ctrl+a Return
for name in a b c; do
    e2e_answer 'Trim again' Return
done
e2e_answer 'Done!' Return
e2e_exit

E2E_PROGRAM_PID="$first_pid" E2E_MAIN="$first_main" E2E_HELPER_PIDS=""
e2e_exit

for name in a b c; do
    e2e_expect_bytes "$E2E_DATA/$name.bin" <(e2e_pattern 10 90)
    e2e_expect_bytes "$E2E_DATA/$name.bin.bak" <(e2e_pattern 0 100)
done
e2e_expect_log "$E2E_DATA" a.bin processed b.bin processed c.bin processed
