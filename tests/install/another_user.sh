#!/usr/bin/env bash
# another_user.sh BUILD-FOLDER: the installed program, started twice by an ordinary user from a
# folder that user cannot write, keeps its settings in ~/.config/pelbo/pelbo.ini, and so does
# the program installed into a folder of the user's own. The user ends it as a person would,
# with Escape in its window. Needs DISPLAY (with_x_server.sh).
set -euo pipefail
build="$1"
source "$(dirname "$0")/../support/shell_test.bash"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: only root can start the program as another user"
    exit 77
fi
dest="$(scratch_folder)"
home="$(scratch_folder)"
trap 'rm -rf "$dest" "$home"' EXIT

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

# First start: -display is Qt's own option, so the window appears there with no DISPLAY set.
run_once "" -display "$DISPLAY"
[ -f "$ini" ] || fail "no settings file in ~/.config/pelbo after the first run"
[ ! -e "$dest/usr/bin/pelbo.ini" ] || fail "a settings file appeared beside the program"
expect_settings "$ini" folder="$home" # the first view is the home folder
[ "$(grep -c $'\r$' "$ini")" = 18 ] || fail "not every line of the settings file ends in CR LF"

# The user had turned the skip on, typed 5 over the 777 it offered, and looked at another folder.
mkdir "$home/work"
chown nobody "$home/work"
settings_set "$ini" skip_text=5 skip_tag=777 skip_check=1 folder="$home/work"

run_once "$DISPLAY"
expect_settings "$ini" folder="$home/work" skip_check=1 skip_text=5 skip_tag=777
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
