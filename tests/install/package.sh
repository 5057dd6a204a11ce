#!/usr/bin/env bash
# package.sh BUILD-FOLDER: cpack makes a Debian package of the build whose dependencies are read
# from the program, with Debian's layout, and lintian finds no error or warning in it.
set -euo pipefail
build="$1"
folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$folder" >"$folder/cpack.log" 2>&1 ||
    fail "cpack: $(cat "$folder/cpack.log")"
package="$(ls "$folder"/pelbo_*.deb)"

fields="$(dpkg-deb --field "$package")"
for field in "Package: pelbo" "Section: utils" "Priority: optional"; do
    grep -qx "$field" <<<"$fields" || fail "no '$field' in: $fields"
done
grep -q '^Maintainer: .*<.*@.*>$' <<<"$fields" || fail "no maintainer address in: $fields"
depends="$(sed -n 's/^Depends: //p' <<<"$fields")"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -q "\b$library (>= " <<<"$depends" || fail "the dependencies lack $library: $depends"
done

contents="$(dpkg-deb --contents "$package" | awk '{print $NF}')"
for file in ./usr/bin/pelbo ./usr/share/man/man1/pelbo.1.gz ./usr/share/doc/pelbo/copyright \
    ./usr/share/doc/pelbo/changelog.gz ./usr/share/applications/io.github.pelbo.Pelbo.desktop \
    ./usr/share/metainfo/io.github.pelbo.Pelbo.metainfo.xml; do
    grep -qx "$file" <<<"$contents" || fail "the package lacks $file"
done
! grep -qx './usr/share/man/man1/pelbo.1' <<<"$contents" || fail "the manual page is not compressed"

report="$(lintian --no-cfg --fail-on error,warning "$package" 2>&1)" || fail "lintian: $report"
echo "package $(basename "$package"), depends on: $depends"
