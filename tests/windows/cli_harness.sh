#!/usr/bin/env bash
# Runs the companion's Windows test under Wine against ht7250-sim behind COM1:
#
#   cli_harness.sh SIM CLI PROBE WINE_PREFIX -- RUNNER... PROGRAM [ARGS...]
#
# SIM is the host's ht7250-sim, CLI the ht7250.exe to test (the build's or
# an installed one), PROBE win_probe.exe, WINE_PREFIX a prefix for this test
# alone, because pointing COM ports anew restarts its wineserver; RUNNER is
# wine-run.sh with its arguments, as CTest gives it.
#
# PROGRAM runs the companion through pipes. Then a batch file on a console
# (Wine's, on a pseudo-terminal) runs it as in a Command Prompt: the console
# shows ℃ whole, its output code page is what it was before, and output
# redirected to a file is UTF-8.
#
#   COM1  a sensor, address 1, at 9600 baud to begin with
#   COM2  mapped to a device that is not there
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -ge 7 ] && [ "$5" = -- ] || { echo "usage: $0 SIM CLI PROBE WINE_PREFIX -- RUNNER... PROGRAM [ARGS...]" >&2; exit 2; }
sim=$1
cli=$2
probe=$3
prefix=$4
shift 5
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
[ $status -eq 0 ] || exit $status

fail() { echo "harness: FAIL: $*" >&2; exit 1; }
printf '%s\r\n' '@echo off' \
    "\"$(winpath "$probe")\" codepage \"$HT7250_CLI\" read --port COM1" \
    "\"$HT7250_CLI\" read --port COM1 >\"$(winpath "$dir/read.txt")\"" >"$dir/console.bat"
# script gives Wine a terminal, on which it makes a console; Wine draws
# the console's screen with escape sequences, a space as "cursor right".
LC_ALL=C.UTF-8 HT_WINE_PREFIX=$prefix script -qec \
    "$(printf '%q ' "${runner[@]}" cmd /c "$(winpath "$dir/console.bat")")" /dev/null </dev/null |
    tr -d '\r' | sed 's/\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[A-Za-z]//g' >"$dir/console.out"
grep -q '^COM1, 9600 baud, station 1: .* ℃, ' "$dir/console.out" ||
    fail "the console does not show the reading with ℃ whole: $(cat "$dir/console.out")"
read -r before after < <(grep -E '^[0-9]+ [0-9]+$' "$dir/console.out" | tail -n1)
[ -n "${before:-}" ] || fail "win_probe printed no code pages: $(cat "$dir/console.out")"
[ "$before" != 65001 ] || fail "the console starts at code page 65001: the test cannot tell"
[ "$after" = "$before" ] || fail "ht7250 read left the console at code page $after, not $before as it found it"
grep -q '^COM1, 9600 baud, station 1: .* ℃, ' "$dir/read.txt" && iconv -f UTF-8 -t UTF-8 "$dir/read.txt" >/dev/null ||
    fail "ht7250 read redirected to a file is not UTF-8: $(od -c "$dir/read.txt" | head -n 5)"
echo "harness: on a console at code page $before, ht7250 read showed ℃ and left the code page as it found it; redirected, UTF-8" >&2
