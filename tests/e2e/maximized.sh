# A window saved maximized opens maximized for the window manager too, with its title bar (not
# full screen); exit saves the normal geometry with state 0, and the next start opens it there;
# so does one the user maximizes.
source "$(dirname "$0")/e2e.bash"

# Maximized both ways, in whatever order the window manager lists the two.
maximized_state() {
    local state
    state="$(e2e_state "$E2E_MAIN")"
    [[ "$state" == *MAXIMIZED_VERT* && "$state" == *MAXIMIZED_HORZ* ]]
}

# A normal window: neither maximized nor full screen nor hidden (metacity adds FOCUSED).
normal_state() {
    local state
    state="$(e2e_state "$E2E_MAIN")"
    [[ "$state" != *MAXIMIZED* && "$state" != *FULLSCREEN* && "$state" != *HIDDEN* ]] ||
        fail "the window is not normal: $state"
}

e2e_begin "$@"
e2e_file a.bin 100
e2e_ini height=5010 width=7005 top=1500 left=1500 window_state=2
e2e_launch
if [ "$E2E_WM" != none ]; then
    poll "$TEST_WAIT" maximized_state ||
        fail "the window manager does not hold the window maximized: $(e2e_state "$E2E_MAIN")"
    [[ "$(e2e_state "$E2E_MAIN")" != *FULLSCREEN* ]] ||
        fail "the window is full screen: $(e2e_state "$E2E_MAIN")"
    poll "$TEST_WAIT" eval 'e2e_frame "$E2E_MAIN"; [ "$FRAME_TOP" -gt 0 ]' ||
        fail "the maximized window has no title bar"
fi
# The manager may tell of the state before it has given the window its place and size.
poll "$TEST_WAIT" eval 'e2e_frame "$E2E_MAIN"; [ "$FRAME_X,$FRAME_Y,$WIDTH" = 0,0,1024 ]' ||
    fail "the maximized window is $WIDTH wide, its frame at $FRAME_X,$FRAME_Y"
e2e_exit
e2e_expect_ini height=5010 width=7005 top=1500 left=1500 window_state=0

e2e_launch
poll "$TEST_WAIT" eval 'e2e_frame "$E2E_MAIN"; [ "$FRAME_X,$FRAME_Y" = 100,100 ]' ||
    fail "the window came back at $FRAME_X,$FRAME_Y"
normal_state
e2e_exit
e2e_expect_ini height=5010 width=7005 top=1500 left=1500 window_state=0

# Maximized by the user, with a double click on the title bar: exit keeps the normal place.
if [ "$E2E_WM" != none ]; then
    e2e_launch
    e2e_frame "$E2E_MAIN"
    xdotool mousemove $((X + 60)) $((FRAME_Y + FRAME_TOP / 2)) click --repeat 2 --delay 80 1
    poll "$TEST_WAIT" maximized_state ||
        fail "a double click on the title bar did not maximize: $(e2e_state "$E2E_MAIN")"
    poll "$TEST_WAIT" eval 'e2e_geometry "$E2E_MAIN"; [ "$WIDTH" -eq 1024 ]' ||
        fail "the maximized window is $WIDTH wide"
    e2e_exit
    e2e_expect_ini height=5010 width=7005 top=1500 left=1500 window_state=0
    e2e_launch
    poll "$TEST_WAIT" eval 'e2e_frame "$E2E_MAIN"; [ "$FRAME_X,$FRAME_Y" = 100,100 ]' ||
        fail "the window came back at $FRAME_X,$FRAME_Y"
    normal_state
    e2e_exit
fi
e2e_expect_untouched a.bin 100
