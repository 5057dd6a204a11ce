# Sourced by every shell test: how a test fails, makes its scratch folder, waits for a
# condition, starts an X server of its own, and reads and writes the lines of a settings file
# by name.
#
# Waits are for a condition, with deadlines in seconds of the clock (never a count of rounds,
# which a loaded machine stretches), generous enough for a machine of two cores at full load:
# $TEST_WAIT seconds unless a caller says otherwise.

TEST_WAIT="${TEST_WAIT:-30}"

# fail MESSAGE...: ends the test with exit status 1 and the message, which names $test_case
# when the test has set it. A test that defines fail_details adds there what it knows (the
# program's output, a picture of the screen).
fail() {
    echo "FAIL${test_case:+ ($test_case)}: $*" >&2
    if declare -F fail_details >/dev/null; then
        fail_details || true
    fi
    exit 1
}

# need_tools TOOL...: fails unless every tool is installed.
need_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is not installed (./scripts/test installs it)"
    done
}

# scratch_folder: a fresh folder, open to its owner only, for files a test makes and throws
# away (copies of the program, files to trim): in the memory file system /dev/shm where the
# machine has one that may hold programs, so that a run of the suite does not write them to a
# disk; otherwise in the temporary folder. A test about a disk makes its own.
scratch_folder() {
    if [ -d /dev/shm ] && [ -w /dev/shm ] &&
        ! findmnt -n -o OPTIONS -T /dev/shm 2>/dev/null | tr , '\n' | grep -qx noexec; then
        mktemp -d /dev/shm/pelbo-test.XXXXXX
    else
        mktemp -d
    fi
}

# poll SECONDS COMMAND...: runs COMMAND every 20 ms until it succeeds; false once SECONDS have
# passed on the clock without it.
poll() {
    local deadline=$((SECONDS + $1))
    shift
    while :; do
        if "$@"; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.02
    done
}

# orphan_guard COMMAND...: runs COMMAND (with exec, in place of the shell that runs this) so
# that it gets SIGTERM when the test ends without its cleanup, killed outright.
orphan_guard() {
    exec setpriv --pdeathsig TERM -- "$@"
}

# start_x_server FOLDER XVFB-OPTION...: starts a private Xvfb, its errors in FOLDER/xvfb.err,
# waits until it takes clients and exports DISPLAY; X_SERVER_PID is its process, guarded as
# orphan_guard says. -noreset: the server would otherwise reset each time its last client
# goes, and a client connecting in that moment would be refused.
start_x_server() {
    local folder="$1" number
    shift
    mkfifo "$folder/display"
    orphan_guard Xvfb -displayfd 3 -noreset -nolisten tcp "$@" 3>"$folder/display" \
        2>"$folder/xvfb.err" &
    X_SERVER_PID=$!
    # The server writes its display number once it takes clients.
    read -r -t "$TEST_WAIT" number <"$folder/display" ||
        fail "the X server did not start: $(tail -n 5 "$folder/xvfb.err")"
    export DISPLAY=":$number"
}

# The lines of the settings file by name, in their order from line 0 on; this is the one place
# in the shell tests that knows their numbers.
settings_lines=(header height width top left skip_text skip_tag skip_colour crop_text crop_tag
    crop_colour skip_check crop_check about_top about_left window_state folder trailer)
declare -A settings_line_number=()
for _line in "${!settings_lines[@]}"; do
    settings_line_number[${settings_lines[_line]}]=$_line
done
unset _line

# settings_line NAME: sets LINE to the number (from 0) of the line NAME.
settings_line() {
    LINE="${1:+${settings_line_number[$1]:-}}"
    [ -n "$LINE" ] || fail "the settings file has no line '$1'"
}

# settings_get FILE NAME: the line NAME of the settings file FILE, without its CR LF.
settings_get() {
    local LINE
    settings_line "$2"
    sed -n "$((LINE + 1))p" "$1" | tr -d '\r'
}

# settings_set FILE NAME=TEXT...: those lines of the settings file FILE replaced in place: the
# file keeps its owner and its permissions.
settings_set() {
    local file="$1" pair LINE
    shift
    local -a lines
    mapfile -t lines <"$file"
    for pair in "$@"; do
        settings_line "${pair%%=*}"
        lines[LINE]="${pair#*=}"$'\r'
    done
    printf '%s\n' "${lines[@]}" >"$file"
}

# expect_settings FILE [NAME=TEXT...]: FILE is a whole settings file, of 18 lines from its
# header to its trailer, and the lines named hold those texts.
expect_settings() {
    local file="$1" pair got count
    shift
    [ -f "$file" ] || fail "no settings file $file was written"
    count="$(wc -l <"$file")"
    [ "$count" -eq 18 ] || fail "$file has $count lines, not 18"
    [ "$(settings_get "$file" header)" = "pelbo 1.0 ini file" ] || fail "$file lacks its header"
    [ "$(settings_get "$file" trailer)" = "end of file" ] || fail "$file lacks its trailer"
    for pair in "$@"; do
        got="$(settings_get "$file" "${pair%%=*}")"
        [ "$got" = "${pair#*=}" ] || fail "$file: ${pair%%=*} is '$got', expected '${pair#*=}'"
    done
}
