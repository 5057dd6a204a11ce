#!/usr/bin/env bash
# package.sh SOURCE-FOLDER: the package that ./scripts/package makes (its own build, with
# Debian's flags, whatever the build type of the tree that runs this) has the dependencies read
# from the program and the face its window shows, Debian's layout, and lintian finds no error or
# warning in it.
set -euo pipefail
source="$1"
source "$(dirname "$0")/../support/shell_test.bash"
folder="$(scratch_folder)"
trap 'rm -rf "$folder"' EXIT

# The package is built where ./scripts/package builds it, build-package/ in the source: the
# tests of a second build tree (the sanitizer build's) then rebuild only what changed since,
# rather than the whole program once more. One of them at a time builds there.
build="$source/build-package"
mkdir -p "$build"
exec 9>"$build/.package-test-lock"
flock 9
rm -f "$build"/pelbo_*.deb
"$source/scripts/package" "$build" >"$folder/package.log" 2>&1 ||
    fail "scripts/package: $(tail -n 30 "$folder/package.log")"
package="$(tail -n 1 "$folder/package.log")"
[ -f "$package" ] || fail "scripts/package made no package: $(tail -n 30 "$folder/package.log")"

fields="$(dpkg-deb --field "$package")"
for field in "Package: pelbo" "Section: utils" "Priority: optional"; do
    grep -qx "$field" <<<"$fields" || fail "no '$field' in: $fields"
done
grep -q '^Maintainer: .*<.*@.*>$' <<<"$fields" || fail "no maintainer address in: $fields"
depends="$(sed -n 's/^Depends: //p' <<<"$fields")"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -q "\b$library (>= " <<<"$depends" || fail "the dependencies lack $library: $depends"
done
grep -q "\bfonts-liberation\b" <<<"$depends" || fail "the dependencies lack the window's face: $depends"

contents="$(dpkg-deb --contents "$package" | awk '{print $NF}')"
for file in ./usr/bin/pelbo ./usr/lib/x86_64-linux-gnu/pelbo/window.so ./usr/share/man/man1/pelbo.1.gz ./usr/share/doc/pelbo/copyright \
    ./usr/share/doc/pelbo/changelog.gz ./usr/share/applications/io.github.pelbo.Pelbo.desktop \
    ./usr/share/metainfo/io.github.pelbo.Pelbo.metainfo.xml; do
    grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done
! grep -qx './usr/share/man/man1/pelbo.1' <<<"$contents" || fail "the manual page is not compressed"

report="$(lintian --no-cfg --fail-on error,warning "$package" 2>&1)" || fail "lintian: $report"
echo "package $(basename "$package"), depends on: $depends"
