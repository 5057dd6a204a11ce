# The window manager knows the main window's minimum (4000 x 4100 twips), and a window made
# smaller keeps it.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 100
e2e_ini
e2e_launch
hints="$(xprop -id "$E2E_MAIN" WM_NORMAL_HINTS)"
minimum="$(sed -n 's/.*minimum size: \([0-9]*\) by \([0-9]*\).*/\1 \2/p' <<<"$hints")"
[ -n "$minimum" ] || fail "no minimum size reaches the window manager: $hints"
read -r min_width min_height <<<"$minimum"
# 4000 x 4100 twips are 267 x 273 pixels, less the frame the program counts (none under openbox
# at the time it loads).
[ "$min_width" -ge 260 ] && [ "$min_height" -ge 260 ] || fail "the minimum is $minimum"
xdotool windowsize "$E2E_MAIN" 100 80
poll "$TEST_WAIT" eval 'e2e_geometry "$E2E_MAIN"; [ "$WIDTH" -eq "$min_width" ] && [ "$HEIGHT" -eq "$min_height" ]' ||
    fail "the window is $WIDTH x $HEIGHT, not $minimum"
e2e_main_layout # the buttons are at the bottom, inside the window
[ "$(e2e_pixel "$E2E_MAIN" "$EXIT_X" "$BUTTON_Y")" != "" ] || fail "no Exit button"
e2e_click "$E2E_MAIN" "$EXIT_X" "$BUTTON_Y"
e2e_wait_end
e2e_expect_ini window_state=0
height="$(e2e_ini_line height)" width="$(e2e_ini_line width)" # within a pixel of the minimum
[ "$height" -ge 4090 ] && [ "$height" -le 4115 ] && [ "$width" -ge 4000 ] && [ "$width" -le 4020 ] ||
    fail "saved at $height x $width twips"
e2e_expect_untouched a.bin 100
