# A long run shows its progress over the bytes of the whole selection, and Cancel in the
# progress window stops inside a large file: the files before it stay trimmed, it is back as it
# was, the files after it are not touched, and the run ends with "Done" as after any Cancel.
source "$(dirname "$0")/e2e.bash"
e2e_begin "$@"
mib=$((1 << 20))
# Six files of 1 MiB, then one of 16 MiB. The bytes are written, not holes, which a copy would
# skip; the large one has a pattern at each end to tell it from a copy. Each copying call of the
# program is made 200 ms slower (a copy moves at most 1 MiB a call), so the large file takes
# seconds: time enough to look at the bar while it is inside it, on a loaded machine too.
small=$mib
for i in 1 2 3 4 5 6; do
    head -c "$small" /dev/zero >"$E2E_DATA/f$i.bin"
done
big="$E2E_DATA/g.bin"
big_size=$((16 * mib))
{ e2e_pattern 0 1000; head -c $((big_size - 2000)) /dev/zero; e2e_pattern 0 1000; } >"$big"
e2e_file h.bin 100
e2e_ini skip_text=1 skip_tag=1 skip_check=1
e2e_launch
e2e_slow_copies 200000
e2e_key ctrl+a Return

# Each look: how many files are done (their backups are there), the bar, and that count
# again; a look whose count changed meanwhile is not used. While k files are done the bar
# reaches at least the bytes of those k, and above them by what the copies made ahead of their
# turn have done (a bar per file would fall back at each new file). The picture may lag behind
# the files (several copied ahead are put in place at once, and the bar is redrawn after the
# slowed call the program is in), so the bar has 3 seconds to reach it. Cancel is pressed at the
# first look once the six small files are done and the bar has reached them. The least bar, in
# thousandths of the 23068772 bytes, while k files are done: the 1048576 bytes of each of the k,
# less 10.
least_bar=(-10 35 80 126 171 217 262)
done_files() {
    local n=0 i
    for i in 1 2 3 4 5 6; do
        [ ! -e "$E2E_DATA/f$i.bin.bak" ] || n=$((n + 1))
    done
    echo "$n"
}
looks=0 inside_big="" last=0 behind_since=""
deadline=$((SECONDS + 4 * TEST_WAIT))
while [ "$SECONDS" -lt "$deadline" ]; do
    [ -z "$(e2e_find_title 'Done!')" ] || fail "the run ended before Cancel could be pressed in g.bin"
    progress="$(e2e_progress_window)"
    if [ -z "$progress" ]; then
        sleep 0.02
        continue
    fi
    before="$(done_files)"
    bar="$(e2e_bar "$progress")"
    after="$(done_files)"
    [ "$before" = "$after" ] && [ "$bar" -ge 0 ] || continue
    looks=$((looks + 1))
    e2e_note "$before files done, the bar at $bar/1000"
    [ "$bar" -ge "$last" ] || fail "the bar went back from $last to $bar/1000"
    last="$bar"
    [ "$bar" -le 1000 ] || fail "the bar stands at $bar/1000"
    low="${least_bar[before]}"
    now=$((${EPOCHREALTIME/./} / 1000))
    if [ "$bar" -lt "$low" ]; then
        behind_since="${behind_since:-$now}"
        [ $((now - behind_since)) -lt 3000 ] ||
            fail "with $before files done the bar stayed below $low/1000 for 3 s, at $bar/1000"
        continue
    fi
    behind_since=""
    if [ "$before" -eq 6 ]; then
        e2e_geometry "$progress"
        e2e_click "$progress" $((WIDTH - 50)) $((HEIGHT - 22)) # its Cancel button
        inside_big=yes
        break
    fi
done
[ -n "$inside_big" ] || fail "the run never got to g.bin with the progress window shown ($looks looks)"
e2e_answer 'Done!' Return
[ -z "$(e2e_progress_window)" ] || fail "the progress window stays after the run"
e2e_exit

for i in 1 2 3 4 5 6; do
    [ "$(stat -c %s "$E2E_DATA/f$i.bin")" -eq $((small - 1)) ] || fail "f$i.bin was not trimmed"
    [ "$(stat -c %s "$E2E_DATA/f$i.bin.bak")" -eq "$small" ] || fail "f$i.bin.bak is not the old f$i.bin"
done
[ "$(stat -c %s "$big")" -eq "$big_size" ] || fail "g.bin is $(stat -c %s "$big") bytes, not as it was"
e2e_expect_bytes <(head -c 1000 "$big") <(e2e_pattern 0 1000)
e2e_expect_bytes <(tail -c 1000 "$big") <(e2e_pattern 0 1000)
e2e_expect_bytes "$E2E_DATA/h.bin" <(e2e_pattern 0 100)
expected_names="f1.bin f1.bin.bak f2.bin f2.bin.bak f3.bin f3.bin.bak f4.bin f4.bin.bak f5.bin f5.bin.bak f6.bin f6.bin.bak g.bin h.bin pelbo.log"
names="$(cd "$E2E_DATA" && ls -A | tr '\n' ' ')"
[ "$names" = "$expected_names " ] || fail "the folder holds: $names"
e2e_expect_log "$E2E_DATA" f1.bin processed f2.bin processed f3.bin processed f4.bin processed \
    f5.bin processed f6.bin processed
e2e_expect_ini skip_text=1 skip_tag=1 skip_check=1 folder="$E2E_DATA"
