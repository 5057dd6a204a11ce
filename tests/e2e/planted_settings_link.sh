# The program in a folder that anyone may write, as /tmp or a group's shared tools folder: while
# root's program runs, another user links pelbo.ini beside it to a private file of root's. That
# folder is never used for settings: they go to root's own settings folder, and the private
# file stays as it was.
source "$(dirname "$0")/e2e.bash"
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root, to act as another user" >&2; exit 77; }
e2e_begin "$@"
chmod 755 "$E2E_WORK"  # so that the other user reaches the shared folder
E2E_PROGRAM_DIR="$E2E_WORK/shared"
mkdir -m 1777 "$E2E_PROGRAM_DIR"
chmod 1777 "$E2E_PROGRAM_DIR"
printf 'root only\n' >"$E2E_WORK/private"
chmod 600 "$E2E_WORK/private"
e2e_file a.bin 100
e2e_launch
runuser -u nobody -- ln -s "$E2E_WORK/private" "$E2E_PROGRAM_DIR/pelbo.ini" ||
    fail "the other user could not plant the link"
e2e_exit

e2e_expect_bytes "$E2E_WORK/private" <(printf 'root only\n')
[ -L "$E2E_PROGRAM_DIR/pelbo.ini" ] || fail "the planted link was replaced"
ini="$XDG_CONFIG_HOME/pelbo/pelbo.ini"
[ -f "$ini" ] || fail "the settings were not saved in $ini"
[ "$(settings_get "$ini" header)" = "pelbo 1.0 ini file" ] || fail "$ini lacks its header"
