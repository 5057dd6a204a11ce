#!/usr/bin/env bash
# with_x_server.sh COMMAND [ARG...]: runs COMMAND with DISPLAY set to a private Xvfb of its
# own, which any local user may reach, and ends that server afterwards. -noreset: the server
# would otherwise reset each time its last client goes, and a client connecting in that
# moment would be refused.
set -euo pipefail
folder="$(mktemp -d)"
Xvfb -displayfd 3 -noreset -nolisten tcp -ac -screen 0 1280x1024x24 3>"$folder/display" 2>"$folder/log" &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$folder"' EXIT
# The server writes its display number once it takes clients.
for _ in $(seq 600); do
    [ -s "$folder/display" ] && break
    kill -0 "$server" 2>/dev/null || { cat "$folder/log" >&2; exit 1; }
    sleep 0.05
done
[ -s "$folder/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$folder/display")"
"$@"
