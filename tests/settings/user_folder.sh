#!/usr/bin/env bash
# The program installed where its user may not write: copied into a folder of root's and
# started by another user (nobody) with a home of its own. Its settings go to
# ~/.config/pelbo/pelbo.ini, its first view is the home folder, and a second start reads them
# back from there. Each run is ended by SIGTERM, which saves the settings.
# usage: user_folder.sh PROGRAM
set -euo pipefail
program="$1"
source "$(dirname "$0")/../support/shell_test.bash"

[ "$(id -u)" = 0 ] || { echo "SKIP: needs root to run the program as another user"; exit 77; }
need_tools runuser

work="$(scratch_folder)"
runner=""
cleanup() {
    [ -n "$runner" ] && kill -KILL "$runner" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail_details() {
    [ -f "$work/pelbo.out" ] && sed 's/^/  program: /' "$work/pelbo.out" >&2
}

chmod 755 "$work"
mkdir -p "$work/bin" "$work/home/docs" "$work/home/run"
source "$(dirname "$0")/../support/place_program.bash"
place_program "$program" "$work/bin" link
chmod -R go+rX "$work/lib"
chmod 755 "$work/bin"
chown -R nobody "$work/home"
chmod 700 "$work/home/run"
home="$work/home"
ini="$home/.config/pelbo/pelbo.ini"

# Starts the program as nobody and waits until it shows the folder $1, its state once the
# settings are applied.
start_as_nobody() {
    runuser -u nobody -- env -i HOME="$home" PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen \
        XDG_RUNTIME_DIR="$home/run" "$work/bin/pelbo" >"$work/pelbo.out" 2>&1 &
    runner=$!
    poll "$TEST_WAIT" shows "$1" || fail "the program never showed $1"
}

# shows FOLDER: the program runs in FOLDER; $pelbo is its process.
shows() {
    pelbo="$(pgrep -u nobody -f "^$work/bin/pelbo" || true)"
    [ -n "$pelbo" ] && [ "$(readlink "/proc/$pelbo/cwd" 2>/dev/null)" = "$1" ] && return 0
    kill -0 "$runner" 2>/dev/null || fail "the program ended early"
    return 1
}

end_program() {
    kill -TERM "$pelbo"
    local status=0
    wait "$runner" || status=$?
    runner=""
    [ "$status" = 0 ] || fail "exit status $status"
}

start_as_nobody "$home"
end_program
[ -f "$ini" ] || fail "no settings in $ini"
[ "$(stat -c %U "$ini")" = nobody ] || fail "the settings file is not the user's"
expect_settings "$ini" folder="$home" # the first view is the home folder
[ "$(ls -A "$work/bin")" = pelbo ] || fail "something was written beside the program"

# The second start reads them back: the About position and folder set here come back as set.
cp "$ini" "$work/expected.ini"
settings_set "$work/expected.ini" about_top=450 folder="$home/docs"
cp "$work/expected.ini" "$ini"
start_as_nobody "$home/docs"
end_program
cmp -s "$ini" "$work/expected.ini" || fail "the second run did not keep the settings it read"
echo "ok"
