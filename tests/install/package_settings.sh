#!/usr/bin/env bash
# package_settings.sh BUILD-FOLDER: the Debian package, installed by dpkg into a root of its
# own, started by root and by another user: each keeps their settings in their own
# ~/.config/pelbo, root's first view is root's home and not the folder of the program, nothing
# is written beside the program, and removing the package leaves nothing of it behind.
# Needs DISPLAY (with_x_server.sh) and root.
set -euo pipefail
build="$1"
source "$(dirname "$0")/../support/shell_test.bash"
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: only root installs the package and starts the program as another user"
    exit 77
fi
work="$(scratch_folder)"
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/run_program.bash"

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$work/cpack.log")"
# A system of its own for dpkg: its database, and the files it installs. The libraries the
# program needs are this machine's.
system="$work/system"
mkdir -p "$system/var/lib/dpkg/info" "$system/var/lib/dpkg/updates"
touch "$system/var/lib/dpkg/status"
chmod 755 "$work" "$system"
dpkg_here() {
    dpkg --root="$system" --force-depends --force-script-chrootless "$@"
}
dpkg_here -i "$work"/package/pelbo_*.deb >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(cat "$work/dpkg.log")"
program="$system/usr/bin/pelbo"
[ -x "$program" ] || fail "the package installed no $program"

# Everything under the system's usr/, which the package brought.
system_files() {
    (cd "$system" && find usr \( -type f -o -type l \) | LC_ALL=C sort)
}
packaged="$(system_files)"

# starts_in USER HOME: the user starts and ends the program twice; the settings are theirs,
# in their home, and the first start showed that home.
starts_in() {
    local user="$1" home="$2" ini="$2/.config/pelbo/pelbo.ini"
    run_program "$user" "$home" "$program" "$DISPLAY"
    [ -f "$ini" ] || fail "$user has no settings in ~/.config/pelbo"
    [ "$(stat -c %U "$ini")" = "$user" ] || fail "$user's settings belong to $(stat -c %U "$ini")"
    [ "$(settings_get "$ini" folder)" = "$home" ] ||
        fail "$user's first view was $(settings_get "$ini" folder), not the home folder"
    run_program "$user" "$home" "$program" "$DISPLAY"
    [ "$(wc -l <"$ini")" = 18 ] || fail "$user's settings file has $(wc -l <"$ini") lines"
    [ "$(system_files)" = "$packaged" ] ||
        fail "starting as $user left beside the package: $(comm -13 <(echo "$packaged") <(system_files))"
}

mkdir "$work/root-home" "$work/user-home"
chown nobody "$work/user-home"
starts_in root "$work/root-home"
starts_in nobody "$work/user-home"

# dpkg knows every file of the system's usr/ as the package's, and no settings file.
while read -r file; do
    owner="$(dpkg --root="$system" -S "/$file" 2>/dev/null)" || fail "dpkg -S knows no package of /$file"
    [ "${owner%%:*}" = pelbo ] || fail "/$file belongs to $owner"
done <<<"$packaged"
! dpkg --root="$system" -S pelbo.ini >/dev/null 2>&1 || fail "dpkg -S finds a pelbo.ini"

dpkg_here -r pelbo >"$work/dpkg.log" 2>&1 || fail "dpkg -r: $(cat "$work/dpkg.log")"
! grep -qi "not empty" "$work/dpkg.log" || fail "removing the package left folders that are not empty: $(cat "$work/dpkg.log")"
[ -z "$(system_files)" ] || fail "removing the package left: $(system_files)"
echo "root and nobody kept their settings in their homes; the package took away all it brought"
