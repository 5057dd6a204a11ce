#!/usr/bin/env bash
# Fails when the program PROGRAM loads any Qt library: the trim and the file services must
# build and run without windows.
# usage: links_no_qt.sh PROGRAM
set -euo pipefail
libraries="$(ldd "$1")"
if grep -i 'libqt' <<<"$libraries"; then
    echo "$1 loads Qt" >&2
    exit 1
fi
