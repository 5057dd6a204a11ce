# A folder or files named on the command line, as a file manager's "Open with" passes them:
# files are shown selected in their folder, a folder is shown, and one that cannot be entered
# is offered for retry while the remembered folder stays.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
odd=$'sub\xE9'  # no UTF-8: the name's bytes must come through as they are
for name in a.bin b.bin c.bin; do
    e2e_file "$name" 100 "$E2E_DATA/$odd"
done
e2e_ini skip_text=25 skip_tag=25 skip_check=1

# Relative names are read against the folder the program starts in.
e2e_launch "../data/$odd/c.bin" -- "$E2E_DATA/$odd/a.bin"
e2e_main_layout
e2e_key Return  # Start, on the two files given
e2e_answer 'Done!' Return
e2e_exit
e2e_expect_bytes "$E2E_DATA/$odd/a.bin" <(e2e_pattern 25 75)
e2e_expect_bytes "$E2E_DATA/$odd/b.bin" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/$odd/c.bin" <(e2e_pattern 25 75)
e2e_expect_log "$E2E_DATA/$odd" a.bin processed c.bin processed
e2e_expect_ini folder="$E2E_DATA/$odd"

e2e_launch_again "$E2E_WORK/nowhere/x.bin"
e2e_answer 'Error# 76' Escape
e2e_exit
e2e_expect_ini folder="$E2E_DATA/$odd"

e2e_launch_again "$E2E_DATA/"
e2e_exit
e2e_expect_ini folder="$E2E_DATA"
