# A place saved on a larger monitor, off this screen, opens the window on the screen.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_ini top=30000 left=45000
e2e_launch
e2e_frame "$E2E_MAIN"
# Its frame's corner and all of it but what a frame adds at the edge are on the screen.
[ "$FRAME_X" -ge 0 ] && [ "$FRAME_Y" -ge 0 ] && [ $((X + WIDTH)) -le $((1024 + FRAME_LEFT)) ] && [ $((Y + HEIGHT)) -le $((768 + FRAME_TOP)) ] ||
    fail "the window stands at $FRAME_X,$FRAME_Y ($WIDTH x $HEIGHT), off the screen"
e2e_exit
top="$(e2e_ini_line top)" left="$(e2e_ini_line left)"
[ "$top" -lt 11520 ] && [ "$left" -lt 15360 ] || fail "saved at $top, $left"
e2e_expect_untouched a.bin 100
