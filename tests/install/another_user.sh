#!/usr/bin/env bash
# another_user.sh BUILD-FOLDER: the installed program, started twice by an ordinary user from a
# folder that user cannot write, keeps its settings in ~/.config/pelbo/pelbo.ini. The user
# ends it as a person would, with Escape in its window. Needs DISPLAY (with_x_server.sh).
set -euo pipefail
build="$1"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: only root can start the program as another user"
    exit 77
fi
dest="$(mktemp -d)"
home="$(mktemp -d)"
trap 'rm -rf "$dest" "$home"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
chmod 755 "$dest"
mkdir -m 700 "$home/run"
chown -R nobody "$home"
ini="$home/.config/pelbo/pelbo.ini"
class="$(sed -n 's/^StartupWMClass=//p' "$dest/usr/share/applications/io.github.pelbo.Pelbo.desktop")"

# run_once DISPLAY [ARGUMENT...]: starts the program as nobody from /, with DISPLAY in its
# environment, waits for its window, checks that the window's class is the one the desktop
# entry names, and presses Escape there.
run_once() {
    local display="$1" pid="" window="" status=0
    shift
    rm -f "$home/pid"
    runuser -u nobody -- env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$home/run" \
        DISPLAY="$display" sh -c 'echo $$ >"$0.tmp" && mv "$0.tmp" "$0" && cd / && exec "$@"' \
        "$home/pid" "$dest/usr/bin/pelbo" "$@" &
    local runner=$!
    for _ in $(seq 200); do
        [ -s "$home/pid" ] && break
        sleep 0.05
    done
    [ -s "$home/pid" ] || fail "the program was not started as nobody"
    pid="$(cat "$home/pid")"
    window="$(timeout 20 xdotool search --sync --onlyvisible --all --pid "$pid" --name '^Pelbo$' |
        head -n 1)" || fail "no window of the program appeared"
    xprop -id "$window" WM_CLASS | grep -q "\"$class\"\$" ||
        fail "the window's class is not $class: $(xprop -id "$window" WM_CLASS)"
    xdotool windowfocus --sync "$window" key Escape
    timeout 20 tail --pid="$pid" -f /dev/null || fail "the program did not end after Escape"
    wait "$runner" || status=$?
    [ "$status" = 0 ] || fail "the program ended with status $status"
}

# line N: line N of the settings file, counted from 0, without its CR LF.
line() {
    sed -n "$(($1 + 1))p" "$ini" | tr -d '\r'
}

# First start: -display is Qt's own option, so the window appears there with no DISPLAY set.
run_once "" -display "$DISPLAY"
[ -f "$ini" ] || fail "no settings file in ~/.config/pelbo after the first run"
[ ! -e "$dest/usr/bin/pelbo.ini" ] || fail "a settings file appeared beside the program"
[ "$(wc -l <"$ini")" = 18 ] || fail "the settings file has $(wc -l <"$ini") lines"
[ "$(grep -c $'\r$' "$ini")" = 18 ] || fail "not every line of the settings file ends in CR LF"
[ "$(line 0)" = "pelbo 1.0 ini file" ] || fail "header: $(line 0)"
[ "$(line 16)" = "$home" ] || fail "the first view was $(line 16), not the home folder"

# The user had turned the skip on, typed 5 over the 777 it offered, and looked at another folder.
mkdir "$home/work"
chown nobody "$home/work"
runuser -u nobody -- sed -i -e '6s/.*/5\r/' -e '7s/.*/777\r/' -e '12s/.*/1\r/' -e "17s|.*|$home/work\r|" "$ini"

run_once "$DISPLAY"
[ "$(line 16)" = "$home/work" ] || fail "the second run was in $(line 16), not $home/work"
[ "$(line 11)" = 1 ] || fail "the skip was not kept on: $(line 11)"
[ "$(line 5)" = 5 ] || fail "the skip field did not keep the 5 typed into it: $(line 5)"
[ "$(line 6)" = 777 ] || fail "the skip field did not keep its remembered 777: $(line 6)"
[ ! -e "$dest/usr/bin/pelbo.ini" ] || fail "a settings file appeared beside the program"
echo "settings kept in ~/.config/pelbo/pelbo.ini across two starts"
