# The shown folder removed by another program: exit is quiet and remembers the program folder.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
e2e_file a.bin 10
e2e_ini
e2e_launch
rm -r "$E2E_DATA"
e2e_exit
e2e_expect_ini 1 4680 2 6150 3 735 4 375 5 0 6 1024 11 0 12 0 15 0 16 "$E2E_PROGRAM_DIR"
