#!/usr/bin/env bash
# no_test_seams.sh PRODUCT... -- TEST_PROGRAM...: the program and its window module hold none
# of the test seams' setters (their symbols, as nm lists them), while the test programs do, so
# the names looked for are the ones a build would carry.
set -euo pipefail
source "$(dirname "$0")/../support/shell_test.bash"
need_tools nm

setters=(
    'platform::faults::FailAt('
    'platform::faults::KillAt('
    'platform::faults::ActAt('
    'platform::faults::Clear('
    'platform::OverrideProgramFolder('
    'platform::OverrideDrives('
    'platform::SetEndProgramHook('
    'platform::SetLargeCopy('
    'platform::SetCopyPlan('
    'platform::ProgressWindow::SetShowDelay('
    'platform::ProgressWindow::SetRedrawInterval('
    'Code::SetFilesAtOnce('
    'Code::SetCopiesAheadFirst('
)

products=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    products+=("$1")
    shift
done
[ $# -gt 1 ] && [ ${#products[@]} -gt 0 ] || fail "usage: $0 PRODUCT... -- TEST_PROGRAM..."
shift
tests=("$@")

# Each file's symbols, listed once into a scratch folder: the lists of a sanitizer build run
# to tens of MiB, too many to hand to grep again and again through the shell.
lists="$(scratch_folder)"
trap 'rm -rf "$lists"' EXIT
list_symbols() {
    nm -C "$1" >"$2" || fail "nm could not read $1"
    # A file without its symbol table would hide any setter: each file here has this one.
    grep -qF 'platform::ProgramFolder[abi:cxx11]()' "$2" || fail "$1 has no symbols to look at"
}

for index in "${!products[@]}"; do
    list_symbols "${products[$index]}" "$lists/product.$index"
    for setter in "${setters[@]}"; do
        if grep -F "$setter" "$lists/product.$index"; then
            fail "${products[$index]} holds the test seam ${setter%(}"
        fi
    done
done

for index in "${!tests[@]}"; do
    list_symbols "${tests[$index]}" "$lists/test.$index"
done
for setter in "${setters[@]}"; do
    grep -qF "$setter" "$lists"/test.* || fail "no test program holds ${setter%(}: the check looks for a wrong name"
done
echo "${#products[@]} files of the program hold none of the ${#setters[@]} setters; the test programs hold each"
