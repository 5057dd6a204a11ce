#!/usr/bin/env bash
# another_user.sh BUILD-FOLDER: the installed program, started twice by an ordinary user from a
# folder that user cannot write, keeps its settings in ~/.config/pelbo/pelbo.ini, and so does
# the program installed into a folder of the user's own. The user ends it as a person would,
# with Escape in its window. Needs DISPLAY (with_x_server.sh).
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
chown -R nobody "$home"
ini="$home/.config/pelbo/pelbo.ini"
# shellcheck disable=SC2034 # run_program checks the window's class against it
class="$(sed -n 's/^StartupWMClass=//p' "$dest/usr/share/applications/io.github.pelbo.Pelbo.desktop")"

source "$(dirname "$0")/run_program.bash"

# run_once DISPLAY [ARGUMENT...]: the installed program, started as nobody and ended with Escape.
run_once() {
    run_program nobody "$home" "$dest/usr/bin/pelbo" "$@"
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

# Installed into a prefix of the user's own, where the user could write beside the program: the
# settings stay in ~/.config/pelbo all the same.
DESTDIR="" cmake --install "$build" --prefix "$home/apps" >/dev/null
chown -R nobody "$home/apps"
rm -rf "$home/.config"
run_program nobody "$home" "$home/apps/bin/pelbo" "$DISPLAY"
[ -f "$ini" ] || fail "no settings file in ~/.config/pelbo from the program installed in ~/apps"
[ ! -e "$home/apps/bin/pelbo.ini" ] || fail "a settings file appeared beside the program in ~/apps"
echo "settings kept in ~/.config/pelbo/pelbo.ini across two starts, and for a prefix in the home"
