#!/usr/bin/env bash
# Runs the Win32 serial control's test program under Wine against ht7250-sim
# on pseudo-terminals, each behind a COM port of Wine's:
#
#   win_serial_harness.sh SIM WINE_PREFIX -- RUNNER... PROGRAM [ARGS...]
#
# SIM is the host's ht7250-sim; WINE_PREFIX a prefix for this test alone,
# because pointing COM ports anew restarts its wineserver; RUNNER is
# wine-run.sh with its arguments, as CTest gives it.
#
#   COM5  a plain sensor            COM8  a line nobody reads (writes stall)
#   COM6  one with a 1 MiB burst    COM9  mapped to a device that is not there
#   COM7  one that vanishes after every second reply, back 1.5 s later
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -ge 5 ] && [ "$3" = -- ] || { echo "usage: $0 SIM WINE_PREFIX -- RUNNER... PROGRAM [ARGS...]" >&2; exit 2; }
sim=$1
prefix=$2
shift 3
split_runner "$@"

dir=$(mktemp -d "${TMPDIR:-/tmp}/ht7250-winserial.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap cleanup EXIT

start_sim() { # name sim-args...
    local name=$1
    shift
    "$sim" --link "$dir/$name" "$@" >"$dir/$name.out" 2>"$dir/$name.err" &
    pids+=($!)
}
start_sim plain
start_sim burst --noise-burst 1048576
start_sim vanish --vanish-after 2 --come-back-ms 1500
# A raw pty whose master is held but never read.
python3 -c '
import os, pty, sys, time, tty
master, slave = pty.openpty()
tty.setraw(slave)
os.symlink(os.ttyname(slave), sys.argv[1])
time.sleep(3600)' "$dir/stalled" &
pids+=($!)

for name in plain burst vanish stalled; do
    for _ in $(seq 100); do
        [ -e "$dir/$name" ] && break
        sleep 0.1
    done
    [ -e "$dir/$name" ] || { echo "harness: $name did not come up" >&2; cat "$dir/$name.err" >&2 2>/dev/null; exit 1; }
done

reg_runner=(env HT_WINE_PREFIX="$prefix" "${runner[@]}")
map_com_ports "$dir" "$prefix" \
    COM5="$dir/plain" COM6="$dir/burst" COM7="$dir/vanish" COM8="$dir/stalled" COM9="$dir/absent"

# A number nothing stands behind, for the port list.
free=
for n in $(seq 10 25); do
    [ -e "$prefix/dosdevices/com$n" ] || [ -L "$prefix/dosdevices/com$n" ] || { free=$n; break; }
done
# The line settings as Linux holds them, asked for from the Windows side
# through files: the test drops NAME.stty-ask holding a pty's path, and the
# answer appears whole as NAME.stty. Not a Linux program started from Windows:
# Wine 8 hands back stale handles for such a process, and closing them, as
# any caller does, closes whatever handles of the test's own bear those values.
mkdir "$dir/stty"
(
    while :; do
        for ask in "$dir"/stty/*.stty-ask; do
            [ -e "$ask" ] || continue
            link=$(cat "$ask") || continue
            answer=${ask%-ask}
            rm -f "$ask"
            stty -F "$link" -a >"$answer.part" 2>&1 || true
            mv "$answer.part" "$answer" || true
        done
        sleep 0.05
    done
) &
pids+=($!)

export HT_WIN_COM_PLAIN=5 HT_WIN_COM_BURST=6 HT_WIN_COM_VANISH=7 HT_WIN_COM_STALLED=8 HT_WIN_COM_ABSENT=9
export HT_WIN_COM_FREE=$free HT_WIN_LINK_PLAIN=$dir/plain HT_WIN_STTY_DIR=$dir/stty
export HT_WIN_BURST_BYTES=1048576
status=0
HT_WINE_PREFIX=$prefix "${run[@]}" || status=$?
if [ $status -ne 0 ]; then
    for name in plain burst vanish; do
        [ -s "$dir/$name.err" ] && { echo "--- ht7250-sim $name:" >&2; cat "$dir/$name.err" >&2; }
    done
fi
exit $status
