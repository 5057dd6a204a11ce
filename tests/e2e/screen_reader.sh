# What a screen reader is told, through the desktop's accessibility bus (AT-SPI): the drive
# list by its name, the folder tree's column by the tree's name, a locked field as one that
# takes no typing; and while an error about a file is up during a run, the progress window's
# text names that file, not the one before it; each file of the list is described by its size.
source "$(dirname "$0")/e2e.bash"
source "$(dirname "$0")/atspi.bash"
e2e_begin "$@"
atspi_begin

e2e_file big.bin 100
e2e_file imm.txt 100
# A backup that is a folder with a file in it cannot be removed, by root either.
mkdir "$E2E_DATA/imm.txt.bak"
: >"$E2E_DATA/imm.txt.bak/keep"
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch

tree="$(atspi_tree)"
atspi_expect '^[0-9]+\|combo box\|Drive\|' "the drive list is not named Drive" "$tree"
atspi_expect '^[0-9]+\|tree\|Folders\|' "the folder tree is not named Folders" "$tree"
! grep -qE '\|table column header\|1\|' <<<"$tree" || fail "a column is named 1: $tree"
atspi_expect '^[0-9]+\|table column header\|Folders\|' "the tree's column is not named" "$tree"
atspi_expect '^[0-9]+\|list item\|big\.bin\|[^|]*\|100 bytes$' "big.bin is not described by its size" "$tree"

# The crop field, off, is read-only, not editable; the skip field is on and editable.
atspi_expect '^[0-9]+\|text\|Bytes to keep\|' "the crop field is not named" "$tree"
grep -E '\|text\|Bytes to keep\|' <<<"$tree" | grep -qv 'editable' ||
    fail "the locked crop field is said to be editable: $tree"
atspi_expect '^[0-9]+\|text\|Bytes to skip\|[^|]*editable' "the skip field, on, is not editable" "$tree"

e2e_key ctrl+a Return
e2e_wait_title 'Error# 75'
sleep 1 # past the moment the progress window would come up by itself
tree="$(atspi_tree)"
atspi_expect '\|label\|File 2 of 2 / imm\.txt / ' "the progress window does not name imm.txt" "$tree"
e2e_answer 'Error# 75' Escape
e2e_answer 'Error# 58' Escape
e2e_answer 'Done!' Return
e2e_exit
e2e_expect_bytes "$E2E_DATA/big.bin" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/imm.txt" <(e2e_pattern 0 100)
