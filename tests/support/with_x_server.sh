#!/usr/bin/env bash
# with_x_server.sh COMMAND [ARG...]: runs COMMAND with DISPLAY set to a private Xvfb of its
# own, which any local user may reach, and ends that server afterwards.
set -euo pipefail
source "$(dirname "$0")/shell_test.bash"
need_tools Xvfb setpriv
folder="$(scratch_folder)"
cleanup() {
    if [ -n "${X_SERVER_PID:-}" ]; then
        kill "$X_SERVER_PID" 2>/dev/null || true
        wait "$X_SERVER_PID" 2>/dev/null || true
    fi
    rm -rf "$folder"
}
trap cleanup EXIT
start_x_server "$folder" -ac -screen 0 1280x1024x24
"$@"
