# An error about a file comes up over the progress window, at once on the first file too, and
# stays over it past the moment the progress window would come up by itself; Cancel goes on.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file locked.txt 100
# A backup that is a folder with a file in it cannot be removed, by root either.
mkdir "$E2E_DATA/locked.txt.bak"
: >"$E2E_DATA/locked.txt.bak/keep"
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch

# stacked_above UPPER LOWER: the window UPPER is above LOWER on the screen. A window manager
# lists its clients from the bottom up; without one, the X server's children of the root are
# listed by xwininfo from the top down.
stacked_above() {
    local order
    if [ "$E2E_WM" = none ]; then
        order="$(xwininfo -root -children | awk '$1 ~ /^0x/ {print $1}' | tac)"
    else
        order="$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# //p' | tr -d ' ' | tr ',' '\n')"
    fi
    local upper lower
    upper="$(grep -n -x "$(printf '0x%x' "$1")" <<<"$order" | cut -d: -f1 | head -n 1)"
    lower="$(grep -n -x "$(printf '0x%x' "$2")" <<<"$order" | cut -d: -f1 | head -n 1)"
    [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -gt "$lower" ]
}

# expect_error_on_top TITLE: the error is up with the progress window under it, for 1.5 s
# (three times the progress window's delay); then Escape answers Cancel.
expect_error_on_top() {
    e2e_wait_title "$1"
    local error="$WINDOW" progress="" deadline=$((SECONDS + 2))
    while [ "$SECONDS" -lt "$deadline" ]; do
        progress="$(e2e_progress_window)"
        if [ -n "$progress" ]; then
            stacked_above "$error" "$progress" || fail "the progress window covers '$1'"
        fi
        sleep 0.1
    done
    [ -n "$progress" ] || fail "no progress window under '$1'"
    e2e_focus "$error"
    e2e_key Escape
    e2e_wait_gone "$1"
}

e2e_key ctrl+a Return
expect_error_on_top 'Error# 75'  # the older backup cannot be removed
expect_error_on_top 'Error# 58'  # so it is kept, and the file is left alone
e2e_answer 'Done!' Return
e2e_exit
e2e_expect_bytes "$E2E_DATA/locked.txt" <(e2e_pattern 0 100)
[ ! -s "$E2E_DATA/pelbo.log" ] || fail "the log notes the file that was left alone"
