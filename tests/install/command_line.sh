#!/usr/bin/env bash
# command_line.sh PROGRAM VERSION: --help, --version and wrong arguments are answered on the
# console with no display at all, whether or not the X platform is asked for.
set -euo pipefail
program="$1"
version="$2"
source "$(dirname "$0")/../support/shell_test.bash"
folder="$(scratch_folder)"
trap 'rm -rf "$folder"' EXIT

# expect STATUS STDOUT STDERR ARGUMENT...: the program ends with STATUS and writes exactly
# STDOUT and STDERR.
expect() {
    local status="$1" out="$2" err="$3" got=0
    shift 3
    test_case="${platform:-default}: pelbo $*"
    env -u DISPLAY -u WAYLAND_DISPLAY ${platform:+QT_QPA_PLATFORM=$platform} \
        "$program" "$@" >"$folder/out" 2>"$folder/err" || got=$?
    [ "$got" = "$status" ] || fail "ended with $got, not $status; it said: $(cat "$folder/err")"
    [ "$(cat "$folder/out")" = "$out" ] || fail "wrote on stdout: $(cat "$folder/out")"
    [ "$(cat "$folder/err")" = "$err" ] || fail "wrote on stderr: $(cat "$folder/err")"
}

try='Try '"'"'pelbo --help'"'"' for more information.'
for platform in "" xcb; do
    expect 0 "pelbo $version" "" --version
    expect 0 "pelbo $version" "" -v
    expect 0 "pelbo $version" "" -style Fusion --version
    help="$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help)"
    grep -q '^Usage: pelbo' <<<"$help" || fail "the help has no usage line"
    grep -q -- '--version' <<<"$help" || fail "the help does not name --version"
    expect 0 "$help" "" -h
    expect 1 "" "pelbo: unknown option '--frob'
$try" --frob
    expect 1 "" "pelbo: unknown option '-x'
$try" --help -x
    expect 0 "$help" "" notes.txt --help
    expect 1 "" "pelbo: option '-style' needs a value
$try" -style
done
echo "answered without a display"
