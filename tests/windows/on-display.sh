#!/usr/bin/env bash
# Runs a command with a virtual display of its own (Xvfb on the first free
# number), for the Windows programs whose test needs the windows platform
# rather than offscreen:
#   on-display.sh COMMAND [ARGS...]
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
. "$(dirname "$0")/lib.sh"
dir=$(mktemp -d "${TMPDIR:-/tmp}/ht7250-display.XXXXXX")
xvfb_pid=
trap 'kill $xvfb_pid 2>/dev/null || true; wait $xvfb_pid 2>/dev/null || true; rm -rf "$dir"' EXIT
start_display "$dir" || { echo "on-display: no display" >&2; exit 1; }
"$@"
