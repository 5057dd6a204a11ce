# The shown folder removed by another program: exit is quiet and remembers the program folder.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 10
e2e_ini
e2e_launch
rm -r "$E2E_DATA"
e2e_exit
e2e_expect_ini height=4680 width=6150 top=735 left=375 skip_text=0 skip_tag=1024 skip_check=0 \
    crop_check=0 window_state=0 folder="$E2E_PROGRAM_DIR"
