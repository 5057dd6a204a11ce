#!/usr/bin/env bash
# A quick run of the benchmark at a tiny scale: it must finish, check every output it made,
# and print and write a table with a row for every job and tool. Times are not judged. The
# table is made quiet only; one small job runs busy too, beside the benchmark's own load.
# usage: smoke_test.sh PELBO_BENCH SCRATCH-FOLDER
set -euo pipefail
bench="$1"
scratch="$2"
source "$(dirname "$0")/../tests/support/shell_test.bash"
# In memory where the machine has a memory file system: the run checks the benchmark, not the
# disk, and on the disk it would write some hundred MiB each time.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    scratch="$(mktemp -d /dev/shm/pelbo-bench-smoke.XXXXXX)"
fi
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

"$bench" --scale 0.004 --runs 1 --quiet-only --folder "$scratch/fixtures" \
    --csv "$scratch/table.csv" > "$scratch/table.txt"
"$bench" --scale 0.004 --runs 1 --only startup --folder "$scratch/fixtures" \
    --csv "$scratch/busy.csv" > "$scratch/busy.txt"
"$bench" --scale 0.004 --runs 1 --folder "$scratch/fixtures" --growth "$scratch" \
    > "$scratch/growth.txt"

fail_details() {
    cat "$scratch/table.txt" >&2
}

header="job,tool,reference,runs,median_s,best_s,ratio,busy_runs,busy_median_s,busy_best_s,busy_ratio"
header+=",load_quiet,load_busy,memory_mib"
[ "$(head -1 "$scratch/table.csv")" = "$header" ] || fail "the CSV header is wrong"
# Every row: a quoted job and tool, then numbers; every time above zero.
awk -F'"' 'NR > 1 {
        split(substr($5, 2), n, ",");
        if ($2 == "" || $4 == "" || n[2] < 1 || !(n[3] > 0) || !(n[4] > 0) || !(n[5] > 0)) exit 1
    }' "$scratch/table.csv" || fail "a CSV row is malformed"
# The busy run has both columns in every row, and says what load it ran beside.
awk -F'"' 'NR > 1 {
        split(substr($5, 2), n, ",");
        if (n[2] < 1 || !(n[3] > 0) || n[6] < 1 || !(n[7] > 0) || !(n[9] > 0)) exit 1
    }' "$scratch/busy.csv" || fail "a busy row is malformed: $(cat "$scratch/busy.csv")"
[ "$(grep -c '"Pelbo command line"\|"dd bs=1M"' "$scratch/busy.csv")" = 2 ] ||
    fail "the busy run lacks a row: $(cat "$scratch/busy.csv")"
grep -q "^- load average over the last minute: quiet .*, busy .* (beside .* spinning" \
    "$scratch/busy.txt" || fail "the busy run does not say its load"
for job in "skip 1000, crop" "skip 1000, no crop" ", window" "files of 4 KiB, skip 10" \
    "files of [0-9]* [KM]iB, skip 1000" "files, shown in the file list" \
    "byte file, skip 10, the start-up" "sparse, skip 100, crop 1000" "sparse, skip 100, no crop"; do
    grep -q "$job.*Pelbo" "$scratch/table.csv" || fail "no Pelbo row for \"$job\""
done
for tool in "Pelbo command line" "all files named at once" \
    "dd bs=1M" "tail | head" "write-only floor" "cp (whole file)" "sh loop" \
    "dd bs=1M conv=sparse" "Pelbo window" "1 MiB read/write loop" "memory copy" \
    "dd bs=1M, one file after another" "dd bs=1M, 8 at once" "painting names alone"; do
    grep -qF "$tool" "$scratch/table.csv" || fail "no row for \"$tool\""
done
# As root with the mkfs tools the jobs on other file systems run, otherwise the table says
# why they did not.
for fs in tmpfs XFS "XFS reflink" btrfs; do
    grep -q "^\"$fs: .*Pelbo" "$scratch/table.csv" || grep -q "^- $fs: skipped, " \
        "$scratch/table.txt" || fail "the $fs jobs neither ran nor said why not"
done
grep -q "keeps the holes" "$scratch/table.txt" || fail "the sparse copy lost its holes"
grep -q "^Targets" "$scratch/table.txt" || fail "no targets"
grep -q "shown in the file list (.*): best run within 1.10 x names alone's: " "$scratch/table.txt" ||
    fail "no target for the file list"

[ "$(grep -vc '^#' "$scratch/growth-size.dat")" = 6 ] || fail "growth-size.dat is not 6 sizes"
[ "$(grep -vc '^#' "$scratch/growth-count.dat")" = 7 ] || fail "growth-count.dat is not 7 counts"
echo "smoke test passed"
