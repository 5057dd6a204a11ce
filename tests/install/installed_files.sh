#!/usr/bin/env bash
# installed_files.sh BUILD-FOLDER: an install into a fresh DESTDIR holds exactly the program and
# the files a desktop needs for it, and each file passes its checker.
set -euo pipefail
build="$1"
source "$(dirname "$0")/../support/shell_test.bash"
id=io.github.pelbo.Pelbo
dest="$(scratch_folder)"
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
share="$dest/usr/share"

expected="./usr/bin/pelbo
./usr/lib/x86_64-linux-gnu/pelbo/window.so
./usr/share/applications/$id.desktop
./usr/share/icons/hicolor/128x128/apps/$id.png
./usr/share/icons/hicolor/16x16/apps/$id.png
./usr/share/icons/hicolor/24x24/apps/$id.png
./usr/share/icons/hicolor/256x256/apps/$id.png
./usr/share/icons/hicolor/32x32/apps/$id.png
./usr/share/icons/hicolor/48x48/apps/$id.png
./usr/share/icons/hicolor/64x64/apps/$id.png
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/pelbo.1
./usr/share/metainfo/$id.metainfo.xml"
installed="$(cd "$dest" && find . \( -type f -o -type l \) | LC_ALL=C sort)"
[ "$installed" = "$(LC_ALL=C sort <<<"$expected")" ] ||
    fail "installed files differ from the list:$(diff <(LC_ALL=C sort <<<"$expected") <(echo "$installed"))"
[ -x "$dest/usr/bin/pelbo" ] || fail "bin/pelbo cannot be run"

# Each picture is a PNG of the size its folder names: the width and height stand at bytes 16-23.
for size in 16 24 32 48 64 128 256; do
    png="$share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ "$(od -An -tx1 -N8 "$png" | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is no PNG"
    read -r -a b < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3]))
    height=$(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))
    [ "${width}x${height}" = "${size}x${size}" ] || fail "$png is ${width}x${height}"
done
grep -q '<svg' "$share/icons/hicolor/scalable/apps/$id.svg" || fail "the scalable icon is no SVG"

desktop="$share/applications/$id.desktop"
report="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate has remarks: $report"
# The entry starts the installed program by its name, with the folder or files a file
# manager opens with it, and shows the installed icon.
grep -qx 'Exec=pelbo %F' "$desktop" || fail "the desktop entry does not start pelbo with its files"
grep -qx 'MimeType=inode/directory;' "$desktop" || fail "the desktop entry does not open folders"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry does not name the icon $id"

metainfo="$share/metainfo/$id.metainfo.xml"
report="$(appstreamcli validate --no-net "$metainfo" 2>&1)" || fail "appstreamcli: $report"
! grep -qE '^[EW]:' <<<"$report" || fail "appstreamcli warns: $report"
grep -q "<id>$id</id>" "$metainfo" || fail "the metadata is not for $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata does not name the desktop entry"

manual="$share/man/man1/pelbo.1"
report="$(MANWIDTH=80 man --warnings -l "$manual" 2>&1 >/dev/null)"
[ -z "$report" ] || fail "man warns: $report"
MANWIDTH=80 man -l "$manual" 2>/dev/null | grep -q '^NAME' || fail "the manual page shows no NAME"

# The program, its metadata and its manual page name one version.
version="$(env -u DISPLAY -u WAYLAND_DISPLAY "$dest/usr/bin/pelbo" --version)"
version="${version#pelbo }"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"
head -n 1 "$manual" | grep -q "\"Pelbo $version\"" || fail "the manual page is not for $version"
echo "installed and checked: $(wc -l <<<"$installed") files, version $version"
