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
)

products=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    products+=("$1")
    shift
done
[ $# -gt 1 ] && [ ${#products[@]} -gt 0 ] || fail "usage: $0 PRODUCT... -- TEST_PROGRAM..."
shift
tests=("$@")

symbols_of() {
    local listed
    listed="$(nm -C "$1")" || fail "nm could not read $1"
    # A file without its symbol table would hide any setter: each file here has this one.
    grep -qF 'platform::ProgramFolder[abi:cxx11]()' <<<"$listed" || fail "$1 has no symbols to look at"
    printf '%s\n' "$listed"
}

for product in "${products[@]}"; do
    listed="$(symbols_of "$product")"
    for setter in "${setters[@]}"; do
        if grep -F "$setter" <<<"$listed"; then
            fail "$product holds the test seam ${setter%(}"
        fi
    done
done

all_tests=""
for test in "${tests[@]}"; do
    all_tests+="$(symbols_of "$test")"$'\n'
done
for setter in "${setters[@]}"; do
    grep -qF "$setter" <<<"$all_tests" || fail "no test program holds ${setter%(}: the check looks for a wrong name"
done
echo "${#products[@]} files of the program hold none of the ${#setters[@]} setters; the test programs hold each"
