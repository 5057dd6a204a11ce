#!/usr/bin/env bash
# as_another_user.sh TEST-PROGRAM: runs a test program as the user nobody, for whom access
# rights are checked (root passes every write check, so as root the tests that depend on them
# prove little). The program is put first into a folder nobody may enter, since the build
# folder may be in a home folder open to its owner only; nobody gets a home and a temporary
# folder of its own there. Skipped when not run by root: then the tests ran as an ordinary user
# already.
set -euo pipefail
program="$1"
source "$(dirname "$0")/shell_test.bash"
[ "$(id -u)" = 0 ] || { echo "SKIP: run as an ordinary user already"; exit 77; }
need_tools runuser

# In the temporary folder, not in memory: the programs' own temporary folders go here, and
# their tests of attributes want the machine's disk.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# A second name where the disk allows one, rather than a copy of some ten MiB each time.
ln "$program" "$work/" 2>/dev/null || cp "$program" "$work/"
mkdir "$work/home"
chown nobody "$work/home"
cd "$work/home"
runuser -u nobody -- env -i PATH=/usr/bin:/bin HOME="$work/home" TMPDIR="$work/home" \
    XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
    "$work/$(basename "$program")"
