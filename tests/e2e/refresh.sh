# A run leaves the views as they were; F5 reads the folder again, and the backup and the log
# show in the file list, as a screen reader hears it.
source "$(dirname "$0")/e2e.bash"
source "$(dirname "$0")/atspi.bash"
e2e_begin "$@"
atspi_begin
e2e_file a.bin 100
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch
e2e_key ctrl+a Return
e2e_answer 'Done!' Return
e2e_focus "$E2E_MAIN"
tree="$(atspi_tree)"
atspi_expect '\|list item\|a\.bin\|' "the file list does not show a.bin" "$tree"
! grep -qE '\|list item\|(a\.bin\.bak|pelbo\.log)\|' <<<"$tree" ||
    fail "the file list was read again after the run: $tree"
e2e_key F5
poll "$TEST_WAIT" eval 'grep -qE "\|list item\|a\.bin\.bak\|" <<<"$(atspi_tree)"' ||
    fail "F5 did not show the backup: $(atspi_tree)"
atspi_expect '\|list item\|pelbo\.log\|' "F5 did not show the log" "$(atspi_tree)"
e2e_exit
e2e_expect_bytes "$E2E_DATA/a.bin" <(e2e_pattern 10 90)
