# End-to-end helpers: the real program in a real X server, driven as a person drives it.
#
# A scenario is one script in this folder, NAME.sh, that ctest runs twice (see CMakeLists.txt):
#     bash NAME.sh PROGRAM none      # a bare X server, no window manager
#     bash NAME.sh PROGRAM openbox   # the same under openbox
#     bash NAME.sh PROGRAM metacity  # and under metacity
# It starts like this:
#     source "$(dirname "$0")/e2e.bash"
#     e2e_begin "$@"                 # private X server (and window manager), fresh folders
#     e2e_file data.bin 100          # a file in the folder the program shows, $E2E_DATA
#     e2e_ini skip_text=10 skip_check=1  # pelbo.ini: the design state, skip 10 on, $E2E_DATA shown
#     e2e_launch                     # copies the program there, starts it, waits for "Pelbo"
#     e2e_click_file 0; e2e_key Return; e2e_answer 'Done!' Return
#     e2e_exit                       # Escape presses Exit; waits for the program's end
#     e2e_expect_log "$E2E_DATA" data.bin processed
# and ends by returning; any failed check ends it with a message and exit status 1, a missing
# tool too (./scripts/test installs every one). On every way out the program, the window
# manager and the X server started here are stopped, and the folders go; each of them also gets
# SIGTERM should this script itself be killed outright.
#
# fail, poll (waits with deadlines on the clock, $TEST_WAIT seconds unless a helper is told
# otherwise) and the settings file's lines by name come from tests/support/shell_test.bash.
#
# Geometry: the X server's screen is 1024 x 768 (unless E2E_SCREEN_WIDTH and E2E_SCREEN_HEIGHT
# say otherwise) at 96 dots per inch, so 15 twips make a pixel.
# Positions given to the helpers are pixels in the client area of a window (inside the
# window manager's frame), as xdotool's --window option takes them.

set -euo pipefail
shopt -s inherit_errexit
source "$(dirname "${BASH_SOURCE[0]}")/../support/shell_test.bash"
source "$(dirname "${BASH_SOURCE[0]}")/../support/place_program.bash"

E2E_SCREEN_WIDTH="${E2E_SCREEN_WIDTH:-1024}"
E2E_SCREEN_HEIGHT="${E2E_SCREEN_HEIGHT:-768}"

# A failure keeps a picture of the screen at that moment, and the program's last words.
fail_details() {
    if [ -n "${DISPLAY:-}" ] && [ -n "${X_SERVER_PID:-}" ]; then
        local shot="${TMPDIR:-/tmp}/pelbo-e2e-$(basename "$0" .sh)-${E2E_WM:-}.png"
        import -silent -window root "$shot" 2>/dev/null && echo "The screen: $shot" >&2
    fi
    if [ -n "${E2E_WORK:-}" ] && [ -s "$E2E_WORK/program.err" ]; then
        echo "--- the program's error output:" >&2
        tail -n 20 "$E2E_WORK/program.err" >&2
    fi
}

e2e_note() {
    echo "e2e: $*" >&2
}

e2e_cleanup() {
    local pid
    for pid in ${E2E_HELPER_PIDS:-} ${E2E_PROGRAM_PID:-} ${E2E_WM_PID:-} ${X_SERVER_PID:-}; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in ${E2E_HELPER_PIDS:-} ${E2E_PROGRAM_PID:-} ${E2E_WM_PID:-} ${X_SERVER_PID:-}; do
        wait "$pid" 2>/dev/null || true
    done
    if [ -n "${E2E_WORK:-}" ] && [ -z "${E2E_KEEP:-}" ]; then
        rm -rf "$E2E_WORK"
    fi
}

# e2e_begin PROGRAM WM: checks the tools, starts the X server and the window manager (WM is
# "none", "openbox" or "metacity"), and makes the folders: $E2E_PROGRAM_DIR holds the program, its
# settings and is where it starts; $E2E_DATA holds the files to trim.
e2e_begin() {
    [ $# -ge 2 ] || fail "usage: $0 PROGRAM none|openbox|metacity"
    E2E_PROGRAM="$1"
    E2E_WM="$2"
    [ -x "$E2E_PROGRAM" ] || fail "no program at $E2E_PROGRAM"
    need_tools Xvfb xdotool xprop xwininfo import convert xclip setpriv
    /usr/bin/python3 -c 'import Xlib.ext.xtest' 2>/dev/null ||
        fail "python3-xlib is not installed (./scripts/test installs it)"
    if [ "$E2E_WM" != none ] && ! command -v "$E2E_WM" >/dev/null; then
        fail "$E2E_WM is not installed (./scripts/test installs it)"
    fi
    E2E_WORK="$(scratch_folder)"
    trap e2e_cleanup EXIT
    trap 'exit 1' INT TERM
    E2E_PROGRAM_DIR="$E2E_WORK/program"
    E2E_DATA="$E2E_WORK/data"
    mkdir -p "$E2E_PROGRAM_DIR" "$E2E_DATA" "$E2E_WORK/home" "$E2E_WORK/runtime"
    chmod 700 "$E2E_WORK/runtime"
    export HOME="$E2E_WORK/home" XDG_RUNTIME_DIR="$E2E_WORK/runtime"
    export XDG_CONFIG_HOME="$E2E_WORK/home/.config"
    export QT_QPA_PLATFORM=xcb
    unset QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_QPA_PLATFORMTHEME
    start_x_server "$E2E_WORK" -screen 0 "${E2E_SCREEN_WIDTH}x${E2E_SCREEN_HEIGHT}x24" -dpi 96
    if [ "$E2E_WM" = openbox ]; then
        e2e_start_openbox
    elif [ "$E2E_WM" = metacity ]; then
        e2e_start_metacity
    elif [ "$E2E_WM" != none ]; then
        fail "unknown window manager '$E2E_WM'"
    fi
}

e2e_start_openbox() {
    orphan_guard openbox --sm-disable >"$E2E_WORK/openbox.log" 2>&1 &
    E2E_WM_PID=$!
    poll "$TEST_WAIT" e2e_wm_running || fail "openbox did not take the screen"
}

# metacity, GNOME's classic window manager, on its own: no compositing, no session.
e2e_start_metacity() {
    orphan_guard metacity --replace --no-composite --sm-disable >"$E2E_WORK/metacity.log" 2>&1 &
    E2E_WM_PID=$!
    poll "$TEST_WAIT" e2e_wm_running || fail "metacity did not take the screen"
}

e2e_wm_running() {
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# e2e_file NAME SIZE [FOLDER]: a file of SIZE bytes in $E2E_DATA (or FOLDER) whose byte at
# offset i is i mod 251, so any shift or cut shows.
e2e_file() {
    local folder="${3:-$E2E_DATA}"
    mkdir -p "$folder"
    e2e_pattern 0 "$2" >"$folder/$1"
}

# e2e_pattern FROM COUNT: the bytes FROM .. FROM+COUNT-1 of such a file, to stdout.
e2e_pattern() {
    perl -e 'binmode STDOUT; print chr($_ % 251) for $ARGV[0] .. $ARGV[0] + $ARGV[1] - 1' "$1" "$2"
}

# e2e_ini [NAME=TEXT...]: writes pelbo.ini into the program folder with the design state
# (options off, About at 0 0, the folder $E2E_DATA) and the lines named replaced, as in
# window_state=2.
e2e_ini() {
    printf '%s\r\n' "pelbo 1.0 ini file" 4680 6150 735 375 0 1024 -2147483633 0 8192 \
        -2147483633 0 0 0 0 0 "$E2E_DATA" "end of file" >"$E2E_PROGRAM_DIR/pelbo.ini"
    settings_set "$E2E_PROGRAM_DIR/pelbo.ini" "$@"
}

# e2e_ini_line NAME: that line of the settings file as the program left it, without CR LF.
e2e_ini_line() {
    settings_get "$E2E_PROGRAM_DIR/pelbo.ini" "$1"
}

# e2e_expect_ini [NAME=TEXT...]: the program left a whole settings file whose lines named hold
# those texts.
e2e_expect_ini() {
    expect_settings "$E2E_PROGRAM_DIR/pelbo.ini" "$@"
}

# e2e_log_line NAME processed|aborted|notcropped|restored: the log's line for a file, with
# CR LF.
e2e_log_line() {
    local message
    case "$2" in
        processed) message="File processed succesfully." ;;
        aborted) message="File length less than or equal to start byte value, aborted." ;;
        notcropped) message="File length after first step less than desired truncated length.  File not truncated." ;;
        restored) message="File restored from backup." ;;
        *) fail "unknown outcome $2" ;;
    esac
    printf '%s\t\t\t%s\r\n' "$1" "$message"
}

# e2e_expect_bytes FILE EXPECTED: FILE holds exactly the bytes EXPECTED (a file name, or "-"
# for stdin).
e2e_expect_bytes() {
    [ -e "$1" ] || fail "$1 does not exist"
    cmp -s "$1" "$2" || fail "$1 does not hold the expected bytes ($(stat -c %s "$1") bytes)"
}

# e2e_expect_log FOLDER [NAME OUTCOME]...: the folder's pelbo.log holds exactly these lines,
# in this order (none: there is no log).
e2e_expect_log() {
    local log="$1/pelbo.log"
    shift
    if [ $# -eq 0 ]; then
        e2e_expect_missing "$log"
        return
    fi
    local expected="$E2E_WORK/expected.log"
    : >"$expected"
    while [ $# -ge 2 ]; do
        e2e_log_line "$1" "$2" >>"$expected"
        shift 2
    done
    [ -e "$log" ] || fail "$log does not exist"
    cmp -s "$log" "$expected" || fail "$log holds $(od -c "$log" | head -8)"
}

# e2e_expect_untouched NAME SIZE: the file made by e2e_file NAME SIZE in $E2E_DATA is as it
# was, with no backup and no log beside it: nothing was trimmed.
e2e_expect_untouched() {
    e2e_expect_bytes "$E2E_DATA/$1" <(e2e_pattern 0 "$2")
    e2e_expect_missing "$E2E_DATA/$1.bak"
    e2e_expect_log "$E2E_DATA"
}

e2e_expect_missing() {
    [ ! -e "$1" ] || fail "$1 should not exist"
}

# e2e_launch [ARGUMENT...]: copies the program into the program folder, starts it there with
# those arguments and waits for its main window; $E2E_MAIN is the window's id.
e2e_launch() {
    # A link where the disk allows one: a copy of the program for each start would write
    # hundreds of megabytes over the suite.
    place_program "$E2E_PROGRAM" "$E2E_PROGRAM_DIR" link || fail "cannot place the program"
    e2e_launch_again "$@"
}

# e2e_launch_again [ARGUMENT...]: starts the program already in the program folder once more,
# beside one still running, and sets $E2E_PROGRAM_PID and $E2E_MAIN to the new one's.
e2e_launch_again() {
    (cd "$E2E_PROGRAM_DIR" && orphan_guard ./pelbo "$@") >"$E2E_WORK/program.out" 2>"$E2E_WORK/program.err" &
    E2E_PROGRAM_PID=$!
    e2e_wait_title Pelbo
    E2E_MAIN="$WINDOW"
    e2e_focus "$E2E_MAIN"
}

# e2e_slow_copies MICROSECONDS: from now on each call by which the running program copies file
# data (splice, copy_file_range, pread, pwrite) returns that much later, so that a run over a few megabytes
# lasts long enough to be watched and stopped. strace holds the program until it ends.
e2e_slow_copies() {
    command -v strace >/dev/null || fail "strace is not installed (./scripts/test installs it)"
    strace -f -qq -o /dev/null -e trace=splice,copy_file_range,pread64,pwrite64 \
        -e inject=splice,copy_file_range,pread64,pwrite64:delay_exit="$1" -p "$E2E_PROGRAM_PID" 2>"$E2E_WORK/strace.err" &
    E2E_HELPER_PIDS="${E2E_HELPER_PIDS:-} $!"
    poll "$TEST_WAIT" e2e_traced || fail "strace did not take hold of the program: $(cat "$E2E_WORK/strace.err")"
}

# e2e_traced: every thread of the program is held by a tracer.
e2e_traced() {
    local status
    for status in /proc/"$E2E_PROGRAM_PID"/task/*/status; do
        grep -q '^TracerPid:[[:space:]]*[1-9]' "$status" 2>/dev/null || return 1
    done
}

# e2e_find_title TITLE: the id of the program's shown window titled exactly TITLE, if any.
e2e_find_title() {
    { xdotool search --all --onlyvisible --pid "$E2E_PROGRAM_PID" --name "^$1\$" 2>/dev/null ||
        true; } | head -n 1
}

# e2e_wait_title TITLE [SECONDS]: waits for that window; WINDOW is its id.
e2e_wait_title() {
    local deadline=$((SECONDS + ${2:-$TEST_WAIT}))
    while :; do
        WINDOW="$(e2e_find_title "$1")"
        [ -z "$WINDOW" ] || return 0
        e2e_running || fail "the program ended while waiting for '$1'"
        [ "$SECONDS" -lt "$deadline" ] || fail "no window titled '$1' came up"
        sleep 0.02
    done
}

# e2e_answer TITLE KEY...: waits for the dialog, gives it the keyboard, presses the keys and
# waits for it to go (that window: another dialog of the same title may follow at once).
e2e_answer() {
    local title="$1"
    shift
    e2e_wait_title "$title"
    local answered="$WINDOW" deadline=$((SECONDS + TEST_WAIT))
    # A dialog that comes up the moment the one before went may miss keys sent before the
    # window manager has settled its focus; keys that changed nothing are sent again.
    # Keys go only to the dialog, while it has the keyboard: with a second program up, the
    # window manager may hand it to that one's window at any moment.
    while :; do
        e2e_focus "$answered"
        if e2e_key_to "$answered" "$@"; then
            ! poll 3 e2e_window_gone "$title" "$answered" || return 0
        else
            sleep 0.02
        fi
        [ "$SECONDS" -lt "$deadline" ] || fail "the window '$title' stays"
    done
}

# e2e_window_gone TITLE ID: whether the window ID is no longer among those shown of that title.
e2e_window_gone() {
    ! { xdotool search --all --onlyvisible --pid "$E2E_PROGRAM_PID" --name "^$1\$" 2>/dev/null ||
        true; } | grep -qx "$2"
}

# e2e_wait_gone TITLE: waits until no window of that title is shown.
e2e_wait_gone() {
    poll "$TEST_WAIT" e2e_title_gone "$1" || fail "the window '$1' stays"
}

e2e_title_gone() {
    [ -z "$(e2e_find_title "$1")" ]
}

e2e_running() {
    kill -0 "$E2E_PROGRAM_PID" 2>/dev/null
}

# e2e_wait_end: waits for the program to end by itself, and checks it ended well.
e2e_wait_end() {
    poll "$TEST_WAIT" eval '! e2e_running' || fail "the program did not end"
    local status=0
    wait "$E2E_PROGRAM_PID" || status=$?
    E2E_PROGRAM_PID=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}

# e2e_exit: presses Escape (the Exit button) in the main window and waits for the end.
e2e_exit() {
    e2e_focus "$E2E_MAIN"
    e2e_key Escape
    e2e_wait_end
}

# e2e_focus WINDOW: gives the window the keyboard; without a window manager nothing else does.
e2e_focus() {
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# e2e_key KEY...: key presses as xdotool names them (Return, ctrl+a, alt+f, Tab).
e2e_key() {
    xdotool key --clearmodifiers "$@"
}

# e2e_clipboard TEXT: another program (xclip) owns the clipboard with TEXT, as an editor or
# a terminal would after a copy; it stays until the cleanup.
e2e_clipboard() {
    printf '%s' "$1" >"$E2E_WORK/clipboard"
    (orphan_guard xclip -quiet -selection clipboard -i "$E2E_WORK/clipboard") \
        >/dev/null 2>&1 </dev/null &
    E2E_HELPER_PIDS="${E2E_HELPER_PIDS:-} $!"
    poll "$TEST_WAIT" eval '[ "$(xclip -o -selection clipboard 2>/dev/null)" = "$(cat "$E2E_WORK/clipboard")" ]' ||
        fail "the clipboard does not hold the text"
}

# e2e_type TEXT: types the text into the focused control.
e2e_type() {
    xdotool type --delay 5 -- "$1"
}

# e2e_key_to WINDOW KEY...: key presses as e2e_key gives them, made only while WINDOW has the
# keyboard, which nothing can take from it until the last key (key_to.py holds the X server);
# false, with nothing pressed, when WINDOW does not have it.
e2e_key_to() {
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/key_to.py" "$@"
}

# e2e_click WINDOW X Y [MODIFIER]: a left click at that client position, with ctrl or shift
# held when asked.
e2e_click() {
    xdotool mousemove --window "$1" "$2" "$3"
    if [ -n "${4:-}" ]; then
        xdotool keydown "$4" click 1 keyup "$4"
    else
        xdotool click 1
    fi
}

e2e_double_click() {
    xdotool mousemove --window "$1" "$2" "$3" click --repeat 2 --delay 80 1
}

# e2e_geometry WINDOW: sets X Y WIDTH HEIGHT of the window's client area on the screen.
e2e_geometry() {
    local info
    info="$(xwininfo -id "$1")"
    X="$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")"
    Y="$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")"
    WIDTH="$(awk '/Width:/ {print $2}' <<<"$info")"
    HEIGHT="$(awk '/Height:/ {print $2}' <<<"$info")"
}

# e2e_frame WINDOW: sets FRAME_X FRAME_Y, the top-left corner of the window with its frame,
# and FRAME_LEFT FRAME_TOP, the frame's width at the left and top (0 without a manager).
e2e_frame() {
    e2e_geometry "$1"
    FRAME_LEFT=0 FRAME_TOP=0
    local extents
    extents="$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p')"
    if [ -n "$extents" ]; then
        FRAME_LEFT="$(cut -d, -f1 <<<"$extents" | tr -d ' ')"
        FRAME_TOP="$(cut -d, -f3 <<<"$extents" | tr -d ' ')"
    fi
    FRAME_X=$((X - FRAME_LEFT))
    FRAME_Y=$((Y - FRAME_TOP))
}

# e2e_state WINDOW: the window's _NET_WM_STATE atoms, as the window manager keeps them.
e2e_state() {
    xprop -id "$1" _NET_WM_STATE 2>/dev/null | sed -n 's/.*= //p'
}

# e2e_pixel WINDOW X Y: the colour at that client position, as #RRGGBB.
e2e_pixel() {
    import -silent -window "$1" -crop "1x1+$2+$3" +repage -depth 8 txt:- 2>/dev/null |
        sed -n 's/.*\(#[0-9A-Fa-f]\{6\}\).*/\1/p' | head -n 1
}

# e2e_column WINDOW X: the colours of the pixel column X of the window, one line each, top first.
e2e_column() {
    import -silent -window "$1" -crop "1x100000+$2+0" +repage -depth 8 txt:- 2>/dev/null |
        sed -n 's/^0,\([0-9]*\):.*\(#[0-9A-Fa-f]\{6\}\).*/\1 \2/p'
}

# e2e_row WINDOW Y: the colours of the pixel row Y of the window, one line each, left first.
e2e_row() {
    import -silent -window "$1" -crop "100000x1+0+$2" +repage -depth 8 txt:- 2>/dev/null |
        sed -n 's/^\([0-9]*\),0:.*\(#[0-9A-Fa-f]\{6\}\).*/\1 \2/p'
}

# e2e_progress_window: the id of the progress window (titled as the main window), if shown.
e2e_progress_window() {
    { xdotool search --all --onlyvisible --pid "$E2E_PROGRAM_PID" --name '^Pelbo$' 2>/dev/null ||
        true; } | { grep -v "^$E2E_MAIN\$" || true; } | head -n 1
}

# e2e_bar WINDOW: how full the progress bar of that progress window is, in thousandths: the
# share of the bar's inside drawn in the selection's colour, along its middle row. The row is
# found once, down the window's middle, as the first band of the bar's white or blue; -1
# while the window shows no bar yet (it is not drawn yet).
e2e_bar() {
    if [ -z "${E2E_BAR_Y:-}" ]; then
        e2e_geometry "$1"
        E2E_BAR_Y="$(e2e_column "$1" $((WIDTH / 2)) | awk "$E2E_COLOURS"'
            bar($2) { if (!n) top = $1; n++; next }
            n >= 6 { print top + int(n / 2); exit }
            { n = 0 }')"
        if [ -z "$E2E_BAR_Y" ]; then
            echo -1
            return
        fi
    fi
    e2e_row "$1" "$E2E_BAR_Y" | awk "$E2E_COLOURS"'
        blue($2) { b++ } bar($2) { n++ }
        END { if (n) print int(b * 1000 / n); else print -1 }'
}

# Colour tests for awk on "#RRGGBB": the selection's blue, and the bar's inside (blue or white).
E2E_COLOURS='function byte(h) { return (index("0123456789ABCDEF", substr(h, 1, 1)) - 1) * 16 + index("0123456789ABCDEF", substr(h, 2, 1)) - 1 }
    function blue(c) { c = toupper(c); return byte(substr(c, 6, 2)) - byte(substr(c, 2, 2)) > 96 }
    function bar(c) { return blue(c) || toupper(c) == "#FFFFFF" }'

# The main window's layout keeps the buttons and the option frame at fixed distances from its
# bottom edge; these give their client positions at the current size (pixels).
e2e_main_layout() {
    e2e_geometry "$E2E_MAIN"
    BUTTON_Y=$((HEIGHT - 30 + 12))         # the middle of the button row
    START_X=$((120 / 15 + 36)) EXIT_X=$((1440 / 15 + 36)) ABOUT_X=$((2760 / 15 + 36))
    FRAME_Y=$((HEIGHT - 102))              # the top of the option frame
    SKIP_Y=$((FRAME_Y + 16 + 8)) CROP_Y=$((FRAME_Y + 40 + 8))
    CHECK_X=$((8 + 120 / 15 + 8))          # on the check box's square
    FILES_X=$((WIDTH * 7 / 10))            # well inside the file list
    TREE_X=$((WIDTH / 10))                 # inside the folder tree, near its left edge
}

# e2e_measure_rows: clicks the first file and measures its highlight: LIST_TOP is the first
# pixel row of the list's entries, ROW_HEIGHT the height of one entry.
e2e_measure_rows() {
    local edge band
    edge="$(e2e_column "$E2E_MAIN" "$FILES_X" | awk 'NR == 1 {c = $2} $2 != c {print $1; exit}')"
    [ -n "$edge" ] || fail "the file list was not found"
    e2e_click "$E2E_MAIN" "$FILES_X" $((edge + 6))
    poll "$TEST_WAIT" eval 'band="$(e2e_column "$E2E_MAIN" "$FILES_X" | e2e_highlight_band)"; [ -n "$band" ]' || fail "clicking the first file selects nothing"
    LIST_TOP="${band% *}" ROW_HEIGHT="${band#* }"
    [ "$ROW_HEIGHT" -ge 8 ] || fail "the file list's rows were not found ($band)"
}

# Reads "Y #RRGGBB" lines and prints the top and height of the first run of the selection's
# colour (Qt's style draws it as a blue gradient).
e2e_highlight_band() {
    awk "$E2E_COLOURS"'
         blue($2) { if (!n) top = $1; n++; next }
         n { exit }
         END { if (n) print top, n }'
}

# e2e_click_file ROW [MODIFIER]: clicks entry ROW (from 0) of the file list; the first call
# measures the rows (and so clicks the first entry before).
e2e_click_file() {
    [ -n "${ROW_HEIGHT:-}" ] || e2e_measure_rows
    e2e_click "$E2E_MAIN" "$FILES_X" $((LIST_TOP + $1 * ROW_HEIGHT + ROW_HEIGHT / 2)) "${2:-}"
}
