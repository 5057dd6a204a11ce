# What a screen reader is told, through the desktop's accessibility bus (AT-SPI): the drive
# list by its name, the folder tree's column by the tree's name, a locked field as one that
# takes no typing; and while an error about a
# file is up during a run, the progress window's text names that file, not the one before it.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
for tool in dbus-daemon /usr/libexec/at-spi-bus-launcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: no pyatspi" >&2; exit 77; }

# A session bus and the accessibility bus of this test alone, and Qt speaking on it.
(e2e_orphan_guard dbus-daemon --session --nofork --print-address=3 3>"$E2E_WORK/bus") \
    >/dev/null 2>&1 &
E2E_HELPER_PIDS="${E2E_HELPER_PIDS:-} $!"
e2e_poll "$E2E_WAIT" test -s "$E2E_WORK/bus" || e2e_fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS="$(head -n 1 "$E2E_WORK/bus")"
export DBUS_SESSION_BUS_ADDRESS
(e2e_orphan_guard /usr/libexec/at-spi-bus-launcher --launch-immediately) >/dev/null 2>&1 &
E2E_HELPER_PIDS="${E2E_HELPER_PIDS:-} $!"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

accessible_tree() {
    timeout 60 /usr/bin/python3 "$(dirname "$0")/atspi_tree.py" Pelbo ||
        e2e_fail "the program is not on the accessibility bus"
}

# expect_line PATTERN WHAT TREE: a line of the tree matches the extended regular expression.
expect_line() {
    grep -qE "$1" <<<"$3" || e2e_fail "$2; what a screen reader hears: $3"
}

e2e_file big.bin 100
e2e_file imm.txt 100
# A backup that is a folder with a file in it cannot be removed, by root either.
mkdir "$E2E_DATA/imm.txt.bak"
: >"$E2E_DATA/imm.txt.bak/keep"
e2e_ini 5=10 6=10 11=1
e2e_launch

tree="$(accessible_tree)"
expect_line '^[0-9]+\|combo box\|Drive\|' "the drive list is not named Drive" "$tree"
expect_line '^[0-9]+\|tree\|Folders\|' "the folder tree is not named Folders" "$tree"
! grep -qE '\|table column header\|1\|' <<<"$tree" || e2e_fail "a column is named 1: $tree"
expect_line '^[0-9]+\|table column header\|Folders\|' "the tree's column is not named" "$tree"

# The crop field, off, is read-only, not editable; the skip field is on and editable.
expect_line '^[0-9]+\|text\|Bytes to keep\|' "the crop field is not named" "$tree"
grep -E '\|text\|Bytes to keep\|' <<<"$tree" | grep -qv 'editable' ||
    e2e_fail "the locked crop field is said to be editable: $tree"
expect_line '^[0-9]+\|text\|Bytes to skip\|[^|]*editable' "the skip field, on, is not editable" "$tree"

e2e_key ctrl+a Return
e2e_wait_title 'Error# 75'
sleep 1 # past the moment the progress window would come up by itself
tree="$(accessible_tree)"
expect_line '\|label\|File 2 of 2 / imm\.txt / ' "the progress window does not name imm.txt" "$tree"
e2e_answer 'Error# 75' Escape
e2e_answer 'Error# 58' Escape
e2e_answer 'Done!' Return
e2e_exit
e2e_expect_bytes "$E2E_DATA/big.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/imm.txt" <(e2e_pattern 0 100)
