# The windows with a fixed dialog frame (About, a message box, the progress window) ask the
# window manager for no minimize and no maximize; one that is minimized anyway (openbox offers
# it on every dialog) comes back, and the keys work again.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file locked.txt 100
# A backup that cannot be removed, so that the run stops at an error with its progress window.
mkdir "$E2E_DATA/locked.txt.bak"
: >"$E2E_DATA/locked.txt.bak/keep"
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch

# expect_no_minimize WINDOW NAME: its Motif hints give it functions and a frame without
# minimize and maximize; a window manager that honours them (metacity) offers neither.
expect_no_minimize() {
    local hints flags functions decorations
    hints="$(xprop -id "$1" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ' ')"
    IFS=, read -r flags functions decorations _ <<<"$hints"
    [ -n "$flags" ] || fail "$2 asks nothing of the window manager's functions"
    (((flags & 1) && !(functions & (1 | 8 | 16)))) ||
        fail "$2 allows minimize or maximize: $hints"
    (((flags & 2) == 0 || !(decorations & (1 | 32 | 64)))) ||
        fail "$2 asks for minimize or maximize buttons: $hints"
    if [ "$E2E_WM" = metacity ]; then
        poll "$TEST_WAIT" eval "xprop -id $1 _NET_WM_ALLOWED_ACTIONS | grep -q '= '" ||
            fail "metacity tells nothing of $2's actions"
        ! xprop -id "$1" _NET_WM_ALLOWED_ACTIONS | grep -qE 'MINIMIZE|MAXIMIZE' ||
            fail "metacity offers $2: $(xprop -id "$1" _NET_WM_ALLOWED_ACTIONS)"
    fi
}

# minimize_and_wait WINDOW TITLE: the window manager is asked to minimize the window, as its
# title bar's button does; it is shown again, not hidden, soon after.
minimize_and_wait() {
    xdotool windowminimize "$1" 2>/dev/null || true
    sleep 0.3
    poll "$TEST_WAIT" shown_again "$1" "$2" ||
        fail "'$2' did not come back after being minimized: $(e2e_state "$1")"
}

shown_again() {
    [ -n "$(e2e_find_title "$2")" ] && [[ "$(e2e_state "$1")" != *HIDDEN* ]]
}

e2e_key alt+h Return # Help > About
e2e_wait_title 'About Pelbo'
about="$WINDOW"
expect_no_minimize "$about" "About"
minimize_and_wait "$about" 'About Pelbo'
e2e_answer 'About Pelbo' Escape

e2e_focus "$E2E_MAIN"
e2e_key ctrl+a Return
e2e_wait_title 'Error# 75'
error="$WINDOW"
progress="$(e2e_progress_window)"
[ -n "$progress" ] || fail "no progress window under the error"
expect_no_minimize "$error" "the message box"
expect_no_minimize "$progress" "the progress window"
minimize_and_wait "$error" 'Error# 75'
minimize_and_wait "$progress" 'Pelbo'
e2e_answer 'Error# 75' Escape
e2e_answer 'Error# 58' Escape
e2e_answer 'Done!' Return
e2e_exit
e2e_expect_bytes "$E2E_DATA/locked.txt" <(e2e_pattern 0 100)
