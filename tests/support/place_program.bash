# place_program PROGRAM FOLDER [link]: puts the built program into FOLDER as FOLDER/pelbo, and
# its window module where the program looks for it, in FOLDER/../lib/.../pelbo/ as beside the
# built program. With "link", hard links where the disk allows them (a copy for each start
# would write megabytes); they are replaced, never written through.
place_program() {
    local program="$1" folder="$2" how="${3:-copy}"
    local built module
    built="$(dirname "$program")/.."
    module="$(cd "$built" && find lib -path '*/pelbo/window.so' | head -n 1)"
    [ -n "$module" ] || { echo "FAIL: no window module under $built/lib" >&2; return 1; }
    mkdir -p "$folder" "$folder/../$(dirname "$module")"
    local from to
    for from in "$program" "$built/$module"; do
        to="$folder/pelbo"
        [ "$from" = "$built/$module" ] && to="$folder/../$module"
        if [ "$how" = link ] && ln -f "$from" "$to" 2>/dev/null; then
            continue
        fi
        rm -f "$to"
        cp "$from" "$to"
    done
}
