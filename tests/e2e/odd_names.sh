# Names that are not UTF-8: the entry picked is the file trimmed, byte for byte, beside one
# whose name really holds the replacement mark; a folder of such a name is entered from the
# tree, worked in, remembered in pelbo.ini as its bytes and shown again at the next start.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
latin1=$'caf\xe9.bin'
lone=$'\xff.bin'
mark=$'\xef\xbf\xbd.bin'    # what a rendering through text makes of the lone \xff
folder="$E2E_DATA/"$'caf\xe9'
e2e_file "$latin1" 100
e2e_file "$lone" 100
e2e_file "$mark" 100
e2e_file $'inside\xe9.bin' 100 "$folder"
e2e_ini skip_text=10 skip_tag=10 skip_check=1
e2e_launch
e2e_main_layout
# Listed as \xFF.bin, caf\xE9.bin and the mark, in that order. The lone \xff alone first:
# only it is trimmed, and the file whose name holds the mark keeps its bytes.
e2e_click_file 0
e2e_key Return
e2e_answer 'Done!' Return
e2e_expect_bytes "$E2E_DATA/$lone" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/$lone.bak" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/$latin1" <(e2e_pattern 0 100)
e2e_expect_missing "$E2E_DATA/$latin1.bak"
e2e_expect_bytes "$E2E_DATA/$mark" <(e2e_pattern 0 100)
e2e_expect_missing "$E2E_DATA/$mark.bak"
e2e_expect_log "$E2E_DATA" "$lone" processed

# Then caf\xE9.bin alone: trimmed under its own bytes, logged with them.
e2e_focus "$E2E_MAIN"
e2e_click_file 1
e2e_key Return
e2e_answer 'Done!' Return
e2e_expect_bytes "$E2E_DATA/$latin1" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/$latin1.bak" <(e2e_pattern 0 100)
e2e_expect_bytes "$E2E_DATA/$lone" <(e2e_pattern 10 90)
e2e_expect_bytes "$E2E_DATA/$mark" <(e2e_pattern 0 100)
e2e_expect_missing "$E2E_DATA/$mark.bak"
e2e_expect_log "$E2E_DATA" "$lone" processed "$latin1" processed

# Into the folder caf\xE9, its only subfolder, and trim there.
e2e_focus "$E2E_MAIN"
e2e_key Tab Down Return
e2e_main_layout
e2e_click_file 0
e2e_key Return
e2e_answer 'Done!' Return
e2e_exit
e2e_expect_bytes "$folder/"$'inside\xe9.bin' <(e2e_pattern 10 90)
e2e_expect_log "$folder" $'inside\xe9.bin' processed
e2e_expect_ini height=4680 width=6150 top=735 left=375 skip_text=10 skip_tag=10 \
    skip_colour=-2147483643 skip_check=1 crop_check=0 window_state=0 folder="$folder"

# The next start shows that folder again: the first file listed is the one in it.
e2e_launch
e2e_main_layout
ROW_HEIGHT=""
e2e_click_file 0
e2e_key Return
e2e_answer 'Done!' Return
e2e_exit
e2e_expect_bytes "$folder/"$'inside\xe9.bin' <(e2e_pattern 20 80)
e2e_expect_bytes "$folder/"$'inside\xe9.bin.bak' <(e2e_pattern 10 90)
e2e_expect_log "$folder" $'inside\xe9.bin' processed $'inside\xe9.bin' processed
e2e_expect_ini skip_text=10 skip_check=1 folder="$folder"
