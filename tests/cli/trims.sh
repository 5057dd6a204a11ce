#!/usr/bin/env bash
# trims.sh PROGRAM: the built program trims files from the command line as Start does in the
# window, with no display at all and the X platform asked for, so that any start of the
# windowing platform would fail. Each case checks the files' bytes against tail and head, the
# exact log, the output and the exit status.
set -euo pipefail
program="$(realpath "$1")"
source "$(dirname "$0")/../support/shell_test.bash"
need_tools strace cmp setfacl getfacl script
work="$(scratch_folder)"
trap 'rm -rf "$work"' EXIT
# A sanitizer build's leak check cannot run in a process strace holds; the runs without strace
# check for leaks.
no_leak_check=ASAN_OPTIONS=detect_leaks=0
fail_details() {
    [ -f "$work/err" ] && sed 's/^/  stderr: /' "$work/err" >&2
}

# pelbo ARGUMENT...: runs the program in the current folder with no display; its status is
# in $status, its output in $work/out and $work/err.
pelbo() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" "$@" \
        >"$work/out" 2>"$work/err" || status=$?
}

# fresh: an empty folder to work in, made current.
fresh() {
    test_case="$1"
    rm -rf "$work/f"
    mkdir "$work/f"
    cd "$work/f"
}

# random NAME SIZE: a file of SIZE bytes that differ from one offset to the next, with a copy
# of it kept aside under $work/orig/NAME.
random() {
    head -c "$2" /dev/urandom >"$1"
    mkdir -p "$work/orig/$(dirname "$1")"
    cp "$1" "$work/orig/$1"
}

expect_status() {
    [ "$status" = "$1" ] || fail "ended with $status, not $1"
}
expect_out() {
    [ "$(cat "$work/out")" = "$1" ] || fail "wrote on stdout: $(cat "$work/out")"
}
expect_err() {
    [ "$(cat "$work/err")" = "$1" ] || fail "wrote on stderr: $(cat "$work/err")"
}
# expect_log FOLDER LINE...: the log of FOLDER holds exactly these lines, each ended by CR LF;
# with no lines there is no log, as a log the run made and wrote nothing to goes again.
expect_log() {
    local folder="$1" line expected=""
    shift
    if [ $# -eq 0 ]; then
        [ ! -e "$folder/pelbo.log" ] || fail "the log of $folder is left: $(od -c "$folder/pelbo.log" | head -5)"
        return 0
    fi
    for line in "$@"; do
        expected+="$line"$'\r\n'
    done
    cmp -s <(printf '%s' "$expected") "$folder/pelbo.log" ||
        fail "the log of $folder holds: $(od -c "$folder/pelbo.log" | head -5)"
}

ok='File processed succesfully.'
aborted='File length less than or equal to start byte value, aborted.'
not_cropped='File length after first step less than desired truncated length.  File not truncated.'

# expect_trimmed NAME SKIP CROP: NAME holds the original's bytes from SKIP on, CROP of them
# when positive, and its backup is the original.
expect_trimmed() {
    local name="$1" skip="$2" crop="$3"
    # Through a process substitution: under pipefail, tail ended by head's closing the pipe
    # would fail a pipeline whose bytes were right.
    if [ "$crop" -gt 0 ]; then
        cmp -s <(tail -c +$((skip + 1)) "$work/orig/$name" | head -c "$crop") "$name" ||
            fail "$name does not hold $crop bytes from $skip on"
    else
        cmp -s <(tail -c +$((skip + 1)) "$work/orig/$name") "$name" ||
            fail "$name does not hold the bytes from $skip on"
    fi
    cmp -s "$work/orig/$name" "$name.bak" || fail "$name.bak is not the original"
}
# expect_untouched NAME: NAME is the original, with no backup and no hidden file beside it.
expect_untouched() {
    cmp -s "$work/orig/$1" "$1" || fail "$1 was changed"
    [ ! -e "$1.bak" ] || fail "$1 has a backup"
    local hidden
    hidden="$(dirname "$1")/.$(basename "$1").pelbo"
    [ ! -e "$hidden" ] || fail "$hidden was left"
    [ ! -e "$(dirname "$1")/.pelbo-ahead" ] || fail "the folder of the copies ahead was left"
}

# One file, one set of options: size | options | bytes kept from | how many (0: all) | outcome.
while IFS='|' read -r size options skip crop outcome words; do
    fresh "$size bytes, $options"
    random data.bin "$size"
    # shellcheck disable=SC2086
    pelbo $options data.bin
    expect_status 0
    expect_err ""
    expect_out "data.bin: $words"
    if [ "$outcome" = aborted ]; then
        expect_untouched data.bin
        expect_log . "data.bin"$'\t\t\t'"$aborted"
    else
        expect_trimmed data.bin "$skip" "$crop"
        expect_log . "data.bin"$'\t\t\t'"${!outcome}"
    fi
done <<'TABLE'
5000|--skip 1000|1000|0|ok|trimmed from 5000 to 4000 bytes
5000|--crop 300|0|300|ok|trimmed from 5000 to 300 bytes
5000|--skip 1000 --crop 300|1000|300|ok|trimmed from 5000 to 300 bytes
5000|--skip=1K --crop=2K|1024|2048|ok|trimmed from 5000 to 2048 bytes
5000|--skip 4999|4999|0|ok|trimmed from 5000 to 1 bytes
5000|--skip 10 --crop 4990|10|4990|ok|trimmed from 5000 to 4990 bytes
5000|--crop -5|0|0|ok|trimmed from 5000 to 5000 bytes
5000|--skip 5000|0|0|aborted|left as it is: not longer than the skip count (5000 bytes)
0|--skip 0|0|0|aborted|left as it is: not longer than the skip count (0 bytes)
5000|--skip 10 --crop 4991|10|0|not_cropped|trimmed from 5000 to 4990 bytes, not cropped: fewer than 4991 bytes were left
TABLE

fresh "the owner, group, rights and access list are kept"
random a 100
# Only root may give a file away; anyone else checks that the own owner and group stay.
[ "$(id -u)" != 0 ] || chown nobody:nogroup a
chmod 0640 a
setfacl -m u:daemon:r a
attributes="$(stat -c '%U %G %a' a) $(getfacl -c a 2>/dev/null)"
pelbo --skip 10 a
expect_status 0
expect_trimmed a 10 0
[ "$(stat -c '%U %G %a' a) $(getfacl -c a 2>/dev/null)" = "$attributes" ] ||
    fail "a now has $(stat -c '%U %G %a' a) $(getfacl -c a 2>/dev/null)"

fresh "a missing file among good ones"
random a 100
random c 100
printf 'earlier line\r\n' >pelbo.log
pelbo --skip 10 a missing c
expect_status 1
expect_out "a: trimmed from 100 to 90 bytes
c: trimmed from 100 to 90 bytes"
expect_err "pelbo: missing: cannot open missing: No such file or directory"
expect_trimmed a 10 0
expect_trimmed c 10 0
expect_log . "earlier line" "a"$'\t\t\t'"$ok" "c"$'\t\t\t'"$ok"

# The listing of every name with its length, rights and times, to see that nothing was
# touched; it reads no file, so it changes no time of access itself.
snapshot() {
    find . -exec stat -c '%n %s %a %X %Y %Z' {} + | sort
}

fresh "a bad number"
random a 100
before="$(snapshot)"
pelbo --skip 10 --crop 12Q a
expect_status 2
expect_out ""
expect_err "pelbo: option '--crop' needs a whole number of bytes from -2147483648 to 2147483647, with K, M or G after it for KiB, MiB or GiB, not '12Q'
Try 'pelbo --help' for more information."
[ "$(snapshot)" = "$before" ] || fail "the folder changed"
cmp -s "$work/orig/a" a || fail "a was changed"

fresh "names that are not UTF-8, or hold a line break"
odd=$'caf\xe9 \'it\''
random "$odd" 100
random $'two\nlines' 100
pelbo --skip 1 --crop 2 "$odd" $'two\nlines'
expect_status 0
expect_out "\$'caf\\xE9 \\'it\\'': trimmed from 100 to 2 bytes
\$'two\\x0Alines': trimmed from 100 to 2 bytes"
expect_trimmed "$odd" 1 2
expect_trimmed $'two\nlines' 1 2
expect_log . "$odd"$'\t\t\t'"$ok" 'two\nlines'$'\t\t\t'"$ok"
# A shell reads each name shown back as the file's own bytes.
first="$(head -1 "$work/out")"
eval "shown=${first%%: trimmed*}"
[ "$shown" = "$odd" ] || fail "the shell reads the name shown as $(printf %q "$shown")"

fresh "files in other folders, each with its own log"
mkdir -p sub/deeper
random top 100
random sub/deeper/inner 100
random sub/deeper/other 100
pelbo --skip 50 top sub/deeper/inner "$work/f/sub/deeper/other"
expect_status 0
expect_out "top: trimmed from 100 to 50 bytes
sub/deeper/inner: trimmed from 100 to 50 bytes
$work/f/sub/deeper/other: trimmed from 100 to 50 bytes"
expect_trimmed top 50 0
expect_trimmed sub/deeper/inner 50 0
expect_trimmed sub/deeper/other 50 0
expect_log . "top"$'\t\t\t'"$ok"
expect_log sub/deeper "inner"$'\t\t\t'"$ok" "other"$'\t\t\t'"$ok"
[ ! -e sub/pelbo.log ] || fail "a log in the folder between"

fresh "a dry run"
mkdir sub
random a 100
random sub/b 100
random c 3
printf 'earlier line\r\n' >pelbo.log
touch -d '2001-02-03 04:05:06' a sub/b c pelbo.log sub .
before="$(snapshot)"
pelbo --dry-run --skip 10 --crop 200 a sub/b c missing
expect_status 1
expect_out "a: would be trimmed from 100 to 90 bytes, not cropped: fewer than 200 bytes were left
sub/b: would be trimmed from 100 to 90 bytes, not cropped: fewer than 200 bytes were left
c: would be left as it is: not longer than the skip count (3 bytes)"
expect_err "pelbo: missing: cannot open missing: No such file or directory"
[ "$(snapshot)" = "$before" ] || fail "the folder changed: $(diff <(echo "$before") <(snapshot))"
for name in a sub/b c; do
    cmp -s "$work/orig/$name" "$name" || fail "$name was changed"
done
expect_log . "earlier line"

# The file too short to trim is left as its log line says, but its old backup stays: the run
# tells both.
fresh "old backups that cannot be deleted, and --quiet"
random a 100
random b 100
random s 3
mkdir a.bak s.bak
touch a.bak/inside s.bak/inside
pelbo --quiet --skip 10 a b s
expect_status 1
expect_out ""
expect_err "pelbo: a: cannot delete the old backup a.bak: Is a directory
pelbo: s: cannot delete the old backup s.bak: Is a directory"
cmp -s "$work/orig/a" a || fail "a was changed"
cmp -s "$work/orig/s" s || fail "s was changed"
[ ! -e .a.pelbo ] || fail ".a.pelbo was left"
[ -e a.bak/inside ] && [ -e s.bak/inside ] || fail "an old backup was touched"
expect_trimmed b 10 0
expect_log . "b"$'\t\t\t'"$ok" "s"$'\t\t\t'"$aborted"

fresh "a log that is no file"
random a 100
mkdir pelbo.log
pelbo --skip 10 a
expect_status 1
expect_err "pelbo: a: cannot open the log pelbo.log: Is a directory"
expect_untouched a

# Even with a display named, trimming opens no socket: nothing ever talks to a display.
fresh "no connection to a display"
random a 100
DISPLAY=:0 ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o "$work/calls" -e trace=%network "$program" --skip 10 a >"$work/out" 2>"$work/err" ||
    fail "the trim failed"
[ ! -s "$work/calls" ] || fail "it made network calls: $(head -3 "$work/calls")"
expect_trimmed a 10 0

# A signal while a large file is copied, the copy slowed by strace: the file is put back as it
# was, no backup or hidden file is left, no line is logged and the program ends with 128 and
# the signal's number. The shell starts it with SIGINT as the default, not ignored.
for signal in TERM:143 INT:130; do
    fresh "SIG${signal%:*} during a large file"
    random big $((4 << 20))
    calls=pread64,pwrite64,read,write,copy_file_range,splice,sendfile
    strace -f -qq -o /dev/null -e trace="$calls" -e inject="$calls":delay_enter=1000000 -P "$PWD/big" \
        env --default-signal=INT -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$no_leak_check" \
        "$program" --skip 10 big >"$work/out" 2>"$work/err" &
    tracer=$!
    poll "$TEST_WAIT" test -s .big.pelbo || fail "the copy did not start"
    kill -"${signal%:*}" "$(cat /proc/"$tracer"/task/*/children)"
    status=0
    wait "$tracer" || status=$?
    expect_status "${signal#*:}"
    expect_out ""
    expect_err ""
    expect_untouched big
    expect_log .
done

# Run in the background by a shell without job control, SIGINT is ignored and stays so;
# SIGHUP under nohup too.
fresh "signals ignored from the start"
random a $((4 << 20))
random b $((1 << 20))
calls=pread64,pwrite64,read,write,copy_file_range,splice,sendfile
strace -f -qq -o /dev/null -e trace="$calls" -e inject="$calls":delay_enter=400000 -P "$PWD/a" \
    env -u DISPLAY QT_QPA_PLATFORM=xcb "$no_leak_check" nohup "$program" --skip 10 a b >"$work/out" 2>"$work/err" &
tracer=$!
# a is copied at its turn or, when the thread that copies ahead takes it first, ahead.
copy_started() {
    [ -s .a.pelbo ] || [ -n "$(find .pelbo-ahead -name .a.pelbo -size +0 2>/dev/null)" ]
}
poll "$TEST_WAIT" copy_started || fail "the copy did not start"
child="$(cat /proc/"$tracer"/task/*/children)"
kill -INT "$child"
kill -HUP "$child"
status=0
wait "$tracer" || status=$?
expect_status 0
expect_trimmed a 10 0
expect_trimmed b 10 0

# On a terminal a run that lasts shows its progress on standard error, redrawn in place and
# taken away before each file's line; the copy is slowed by strace to last some seconds.
fresh "the progress line on a terminal"
random a $((4 << 20))
random b $((4 << 20))
cat >"$work/slow" <<SLOW
export $no_leak_check
exec strace -f -qq -o /dev/null -e trace=$calls -e inject=$calls:delay_enter=320000 \
    -P "$PWD/a" -P "$PWD/b" "$program" --skip 10 a b
SLOW
script -qefc "bash $work/slow" /dev/null >"$work/out" </dev/null || fail "the trim failed"
progress=$'\r[0-9.]+ (KiB|MiB) of 8.0 MiB, [0-9.]+ (B|KiB|MiB|GiB)/s, [0-9]+ s left\e\[K'
grep -aqE "$progress" "$work/out" || fail "no progress line in: $(od -c "$work/out" | head -8)"
grep -aqE $'\r\e\[Ka: trimmed from 4194304 to 4194294 bytes' "$work/out" ||
    fail "the progress line was not taken away before the line of a"
# While b's copy made beside a is awaited, the progress line may be drawn again after a's line;
# it must be taken away right before b's line, or never have been drawn there.
grep -aqE $'(^|\r\e\[K)b: trimmed from 4194304 to 4194294 bytes' "$work/out" ||
    fail "the progress line was not taken away before the line of b"
expect_trimmed a 10 0
expect_trimmed b 10 0

echo "trimmed from the command line"
