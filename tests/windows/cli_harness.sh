#!/usr/bin/env bash
# Runs the companion's Windows test under Wine against ht7250-sim behind COM1:
#
#   cli_harness.sh SIM CLI WINE_PREFIX -- RUNNER... PROGRAM [ARGS...]
#
# SIM is the host's ht7250-sim, CLI the ht7250.exe to test (the build's or
# an installed one), WINE_PREFIX a prefix for this test alone, because
# pointing COM ports anew restarts its wineserver; RUNNER is wine-run.sh
# with its arguments, as CTest gives it.
#
#   COM1  a sensor, address 1, at 9600 baud to begin with
#   COM2  mapped to a device that is not there
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -ge 6 ] && [ "$4" = -- ] || { echo "usage: $0 SIM CLI WINE_PREFIX -- RUNNER... PROGRAM [ARGS...]" >&2; exit 2; }
sim=$1
cli=$2
prefix=$3
shift 4
split_runner "$@"

dir=$(mktemp -d "${TMPDIR:-/tmp}/ht7250-wincli.XXXXXX")
sim_pid=
cleanup() {
    [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null
    wait 2>/dev/null || true
    WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap cleanup EXIT

"$sim" --link "$dir/sensor" >"$dir/sensor.out" 2>"$dir/sensor.err" &
sim_pid=$!
for _ in $(seq 100); do
    [ -e "$dir/sensor" ] && break
    sleep 0.1
done
[ -e "$dir/sensor" ] || { echo "harness: the sensor did not come up" >&2; cat "$dir/sensor.err" >&2; exit 1; }

reg_runner=(env HT_WINE_PREFIX="$prefix" "${runner[@]}")
map_com_ports "$dir" "$prefix" COM1="$dir/sensor" COM2="$dir/absent"

export HT7250_CLI=$(winpath "$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")")
status=0
HT_WINE_PREFIX=$prefix "${run[@]}" || status=$?
[ $status -ne 0 ] && [ -s "$dir/sensor.err" ] && { echo "--- ht7250-sim:" >&2; cat "$dir/sensor.err" >&2; }
exit $status
