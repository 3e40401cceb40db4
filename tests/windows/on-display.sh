#!/usr/bin/env bash
# Runs a command with a virtual display of its own (Xvfb on the first free
# number), for the Windows programs whose test needs the windows platform
# rather than offscreen:
#   on-display.sh COMMAND [ARGS...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/ht7250-display.XXXXXX")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait $xvfb 2>/dev/null || true; rm -rf "$dir"' EXIT
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "on-display: Xvfb did not start: $(cat "$dir/xvfb.log")" >&2; exit 1; }
DISPLAY=:$(head -n1 "$dir/display") "$@"
