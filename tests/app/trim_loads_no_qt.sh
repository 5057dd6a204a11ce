#!/usr/bin/env bash
# trim_loads_no_qt.sh PROGRAM built|installed: a trim from the command line loads no Qt library
# and not the window module, as the dynamic loader itself reports every file it maps
# (LD_DEBUG), while the window is still found when it is asked for. A copy of the program on
# its own still finds the module of its build when it is the built one; the installed one
# takes its module only from beside itself, and says so.
set -euo pipefail
program="$(realpath "$1")"
kind="$2"
source "$(dirname "$0")/../support/shell_test.bash"
work="$(scratch_folder)"
trap 'rm -rf "$work"' EXIT

cd "$work"
printf '0123456789abcdef' >data.bin
env -u DISPLAY -u WAYLAND_DISPLAY LD_DEBUG=files LD_DEBUG_OUTPUT="$work/loaded" \
    "$program" --quiet --skip 10 data.bin || fail "the trim ended with $?"
[ "$(cat data.bin)" = abcdef ] || fail "the file was not trimmed: $(cat data.bin)"
loaded="$(cat "$work"/loaded.*)"
# The report names the libraries the program needs, so an empty one proves nothing.
grep -q 'file=libc\.so\.6' <<<"$loaded" || fail "the loader reported nothing: $loaded"
if grep -E 'file=[^ ]*(libQt|window\.so)' <<<"$loaded"; then
    fail "the trim loaded the lines above"
fi

# The window's path does load the module, and through it Qt: --help is answered before it.
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LD_DEBUG=files \
    LD_DEBUG_OUTPUT="$work/window" "$program" >/dev/null 2>&1 && fail "a window opened without a display"
grep -qE 'file=[^ ]*window\.so' "$work"/window.* || fail "the window did not load its module"
grep -qE 'file=libQt6Widgets' "$work"/window.* || fail "the window did not load Qt"
# A copy of the program alone, in a folder with no lib/ beside it.
mkdir "$work/alone"
cp "$program" "$work/alone/pelbo"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb LD_DEBUG=files LD_DEBUG_OUTPUT="$work/copy" \
    "$work/alone/pelbo" >"$work/alone.out" 2>&1 || status=$?
case "$kind" in
built)
    grep -qE 'file=[^ ]*window\.so' "$work"/copy.* || fail "a copy did not load its build's module" ;;
installed)
    [ "$status" = 1 ] || fail "a copy of the installed program ended with $status"
    grep -q "^pelbo: cannot load the program's module:" "$work/alone.out" ||
        fail "a copy of the installed program did not say why: $(cat "$work/alone.out")"
    ! grep -qE 'file=[^ ]*window\.so' "$work"/copy.* || fail "a copy loaded a module not beside it" ;;
*) fail "usage: $0 PROGRAM built|installed" ;;
esac
echo "the trim loaded $(grep -c 'file=.*needed by\|file=.*dynamically loaded' <<<"$loaded") files, none of Qt"
