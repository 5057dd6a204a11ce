# Two windows of the program on one folder: while the first one's run works there (here it
# waits on its question), Start in the second is refused with "Error# 55" before it changes
# anything. Retry once the first run has ended goes on: the files the first run trimmed are
# trimmed again only where the user says Yes.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file b.bin 100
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
e2e_focus "$E2E_MAIN"
e2e_key Return
e2e_wait_title 'Trim again'  # the first run holds the folder while it asks

E2E_PROGRAM_PID="$second_pid" E2E_MAIN="$second_main"
e2e_focus "$E2E_MAIN"
e2e_key ctrl+a Return
e2e_wait_title 'Error# 55'
e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA" a.bin processed b.bin processed

E2E_PROGRAM_PID="$first_pid" E2E_MAIN="$first_main"
e2e_answer 'Trim again' Return
e2e_answer 'Trim again' Return
e2e_answer 'Done!' Return

E2E_PROGRAM_PID="$second_pid" E2E_MAIN="$second_main"
e2e_answer 'Error# 55' Return
e2e_answer 'Trim again' alt+y
e2e_answer 'Trim again' Return
e2e_answer 'Done!' Return
e2e_exit
E2E_PROGRAM_PID="$first_pid" E2E_MAIN="$first_main" E2E_HELPER_PIDS=""
e2e_exit

e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 20 80)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/b.bin.bak" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA" a.bin processed b.bin processed a.bin processed
