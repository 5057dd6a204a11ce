# View > Preview (Ctrl+P) opens a window beside the main one that shows the first selected
# file's bytes with those Start would drop marked, and follows the selection; nothing on the
# disk changes.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_file b.bin 5
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch
e2e_key ctrl+a ctrl+p
e2e_wait_title Preview
preview="$WINDOW"

# What the preview shows, as a user copies it from there.
preview_text() {
    e2e_focus "$preview"
    e2e_key ctrl+a ctrl+c
    timeout 10 xclip -o -selection clipboard 2>/dev/null || true
}
# expect_shown TEXT: the preview shows a line with TEXT, soon.
expect_shown() {
    wanted="$1"
    poll "$TEST_WAIT" eval 'grep -qF -- "$wanted" <<<"$(preview_text)"' ||
        fail "the preview does not show '$wanted': $(preview_text)"
}
expect_shown 'The first of 2 selected files.'
expect_shown '"a.bin": 100 bytes'
expect_shown 'After the trim: 90 bytes.'
expect_shown '00000000 [00 01 02 03 04 05 06 07 08 09]0a 0b 0c 0d 0e 0f  [..........]......'
expect_shown '00000060  60 61 62 63                                      `abc'

e2e_geometry "$E2E_MAIN"
main_right=$((X + WIDTH))
e2e_geometry "$preview"
[ "$X" -ge "$main_right" ] || fail "the preview (at $X) is not beside the main window (up to $main_right)"

# End moves the selection to the last file alone.
e2e_focus "$E2E_MAIN"
e2e_key End
expect_shown '"b.bin": 5 bytes'
expect_shown 'Start would leave it as it is and log "aborted"'
e2e_exit

e2e_expect_untouched a.bin 100
e2e_expect_untouched b.bin 5
