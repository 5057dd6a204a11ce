# The About window has a fixed size the window manager is told of; it first shows at the
# top-left corner, comes back where it was moved to, and is there again after a restart.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_launch

open_about() {
    e2e_focus "$E2E_MAIN"
    e2e_key alt+h Return           # Help > About
    e2e_wait_title 'About Pelbo'
    ABOUT="$WINDOW"
    poll "$TEST_WAIT" about_settled || true
}
about_settled() { # the window manager has put its frame around it, or there is none
    [ "$E2E_WM" = none ] || [ -n "$(xprop -id "$ABOUT" _NET_FRAME_EXTENTS 2>/dev/null | grep =)" ]
}
expect_about_at() {
    e2e_frame "$ABOUT"
    [ "$FRAME_X,$FRAME_Y" = "$1,$2" ] || fail "About stands at $FRAME_X,$FRAME_Y, not at $1,$2"
}
press_ok() {
    e2e_focus "$ABOUT"
    e2e_key Return
    e2e_wait_gone 'About Pelbo'
}

open_about
expect_about_at 0 0
# Its size is fixed, and the window manager is told so: no resizing, no maximize.
hints="$(xprop -id "$ABOUT" WM_NORMAL_HINTS)"
minimum="$(sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")"
maximum="$(sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p' <<<"$hints")"
e2e_geometry "$ABOUT"
[ "$minimum" = "$WIDTH by $HEIGHT" ] && [ "$maximum" = "$minimum" ] ||
    fail "About is $WIDTH x $HEIGHT, its hints say: $hints"
if [ "$E2E_WM" = openbox ]; then
    actions="$(xprop -id "$ABOUT" _NET_WM_ALLOWED_ACTIONS)"
    [[ "$actions" == *_NET_WM_ACTION_MOVE* && "$actions" != *MAXIMIZE* && "$actions" != *RESIZE* ]] ||
        fail "the window manager offers: $actions"
fi
if [ "$E2E_WM" = openbox ]; then   # dragged by its title bar
    xdotool mousemove 60 8 sleep 0.1 mousedown 1 sleep 0.1 mousemove 100 50 sleep 0.1 \
        mousemove 560 408 sleep 0.1 mouseup 1
else                                # moved by the window system
    xdotool windowmove "$ABOUT" 500 400
fi
poll "$TEST_WAIT" eval 'e2e_frame "$ABOUT"; [ "$FRAME_X,$FRAME_Y" = 500,400 ]' ||
    fail "About could not be moved to 500,400 (it is at $FRAME_X,$FRAME_Y)"
press_ok
for round in 1 2; do
    open_about
    expect_about_at 500 400
    press_ok
done
e2e_exit
# No settings at first: the folder is the one it started in.
e2e_expect_ini about_top=6000 about_left=7500 window_state=0 folder="$E2E_PROGRAM_DIR"

e2e_launch
open_about
expect_about_at 500 400
press_ok
e2e_exit
e2e_expect_ini about_top=6000 about_left=7500
