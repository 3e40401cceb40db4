#!/usr/bin/env bash
# Installs what is missing, builds, and starts the tool. With no USB serial
# adapter on the machine, a simulated sensor stands behind COM1.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts/deps.sh"

# Only what this script runs is built. The CJK font matters only once the
# window shows, so it is set up while the tool compiles; Liberation comes with
# the compiler, as Qt's fontconfig needs a Latin font and would take DejaVu.
ensure_packages --for "building and running the tool" "${COMPILE_PACKAGES[@]}" fonts-liberation2 \
    --later fonts-noto-cjk
build_tree "$ROOT/build" RelWithDebInfo --target ht7250-tool ht7250-sim
packages_wait

# Without a runtime directory (a bare container, su) Qt warns on stderr and
# falls back to this one: make it, private, before the tool looks.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    run_dir=${TMPDIR:-/tmp}/runtime-$(id -un)
    mkdir -p -m 700 "$run_dir" 2>/dev/null || true
    if [ -O "$run_dir" ] && [ "$(stat -c %a "$run_dir")" = 700 ]; then export XDG_RUNTIME_DIR=$run_dir; fi
fi

sim_pid= tool_pid=
stop() { # pid
    if [ -n "$1" ] && kill "$1" 2>/dev/null; then wait "$1" 2>/dev/null || true; fi
}
cleanup() { stop "$tool_pid"; stop "$sim_pid"; }
trap cleanup EXIT
# A signal to this script (a closed terminal, kill) ends the tool and the
# simulator too; the tool runs in the background so the trap runs at once.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

adapters=$(ls /dev/ttyUSB* /dev/ttyACM* 2>/dev/null || true)
# The devices the COM list may open: the adapters and any named by hand.
chosen=$(env | sed -n 's/^HT7250_COM[0-9]*=//p')
"$ROOT/scripts/check-dialout.sh" $adapters $chosen || true
if [ -z "$adapters" ] && [ -z "${HT7250_COM1:-}" ]; then
    link_dir=${XDG_RUNTIME_DIR:-/tmp}/ht7250-$(id -u)
    mkdir -p "$link_dir"
    coproc SIM { exec "$ROOT/build/sim/ht7250-sim" --link "$link_dir/COM1" --drift; }
    sim_pid=$SIM_PID
    read -r -t 10 ready <&"${SIM[0]}" || { echo "The simulated sensor did not start." >&2; exit 1; }
    export HT7250_COM1=$link_dir/COM1
    echo "No USB serial adapter found: COM1 is the simulated sensor ($ready)."
    echo "To use an on-board port instead, start with e.g. HT7250_COM1=/dev/ttyS0 $0"
fi

"$ROOT/build/tool/ht7250-tool" &
tool_pid=$!
status=0
wait "$tool_pid" || status=$?
tool_pid=
exit "$status"
