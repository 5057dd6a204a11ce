# SIGTERM (a logout) while a run waits on a dialog: the dialog is answered as Cancel or No would
# answer it, the run stops, and the program ends through its shut-down, with its settings
# saved. Here another program holds the first file's lock ("Error# 55"), and in a second run
# the first file asks whether to trim it again.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file b.bin 100
e2e_ini skip_text=10 skip_tag=10 skip_check=1

# Another program holds the lock until it is stopped; it says when it has it.
(orphan_guard perl -e 'use Fcntl ":flock"; open(my $f, "<", $ARGV[0]) or die;
    flock($f, LOCK_EX) or die; print "locked\n"; close STDOUT; sleep 600' "$E2E_DATA/a.bin") \
    >"$E2E_WORK/locked" 2>/dev/null </dev/null &
E2E_HELPER_PIDS="$!"
poll "$TEST_WAIT" grep -q locked "$E2E_WORK/locked" || fail "a.bin was not locked"
e2e_launch
e2e_key ctrl+a Return
e2e_wait_title 'Error# 55'
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_end
e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 0 100)
e2e_expect_missing "$E2E_DATA/a.bin.bak"
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 0 100)
e2e_expect_missing "$E2E_DATA/b.bin.bak"
e2e_expect_ini skip_check=1 folder="$E2E_DATA"

kill "$E2E_HELPER_PIDS"
wait "$E2E_HELPER_PIDS" 2>/dev/null || true
E2E_HELPER_PIDS=""
rm "$E2E_DATA/pelbo.log"  # the refused run's, still empty: Ctrl+A selects the two files alone
e2e_launch
e2e_key ctrl+a Return
e2e_answer 'Done!' Return
e2e_focus "$E2E_MAIN"
e2e_key Return
e2e_wait_title 'Trim again'
kill -TERM "$E2E_PROGRAM_PID"
e2e_wait_end
e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/a.bin.bak" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/b.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/b.bin.bak" <(e2e_pattern 0 100)
e2e_expect_log "$E2E_DATA" a.bin processed b.bin processed
e2e_expect_ini skip_check=1 folder="$E2E_DATA"
