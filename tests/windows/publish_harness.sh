#!/usr/bin/env bash
# ht7250.exe publish under Wine, through COM1 to ht7250-sim, with the host's
# mosquitto on a free port and its configuration in this run's folder:
#
#   publish_harness.sh SIM CLI WINE_PREFIX -- RUNNER...
#
# SIM is the host's ht7250-sim, CLI the ht7250.exe to test, WINE_PREFIX a
# prefix for this test alone (pointing COM ports anew restarts its
# wineserver); RUNNER is wine-run.sh with its arguments, as CTest gives it.
#
#   COM1  a line of two sensors, addresses 1 and 2; station 3 is not there
#   COM2  mapped to a device that is not there
#
# What it checks, as a script on the rig PC would: the stdout form, /metrics
# scraped and passed by promtool, the broker's retained status, availability
# and discovery, Ctrl-C giving "offline" and exit 0, exit 3 with no port.
set -uo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -ge 5 ] && [ "$4" = -- ] || { echo "usage: $0 SIM CLI WINE_PREFIX -- RUNNER..." >&2; exit 2; }
sim=$1
cli=$2
prefix=$3
shift 4
runner=("$@")

dir=$(mktemp -d "${TMPDIR:-/tmp}/ht7250-winpublish.XXXXXX")
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null || true
    WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap cleanup EXIT

fails=0 passes=0
pass() { echo "PASS   : $1"; passes=$((passes + 1)); }
fail() { echo "FAIL!  : $1"; [ -n "${2:-}" ] && echo "$2" | sed 's/^/    /'; fails=$((fails + 1)); }
check() { # name condition-command...
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name" "${why:-}"; fi
    why=
}
# Waits up to N tenths of a second for the command to succeed.
within() { # tenths command...
    local n=$1
    shift
    for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
    "$@"
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

"$sim" --link "$dir/sensor" --stations 1-2 --step 0.5,1 >"$dir/sensor.out" 2>"$dir/sensor.err" &
pids+=($!)
within 100 test -e "$dir/sensor" || { echo "harness: the sensor did not come up" >&2; exit 1; }
reg_runner=(env HT_WINE_PREFIX="$prefix" "${runner[@]}")
map_com_ports "$dir" "$prefix" COM1="$dir/sensor" COM2="$dir/absent" || exit 1
wine_cli=(env HT_WINE_PREFIX="$prefix" "${runner[@]}" "$cli")

broker=$(free_port)
cat >"$dir/mosquitto.conf" <<EOF
listener $broker 127.0.0.1
persistence false
allow_anonymous true
user $(id -un)
EOF
mosquitto -c "$dir/mosquitto.conf" >"$dir/mosquitto.log" 2>&1 &
pids+=($!)
retained() { mosquitto_sub -h 127.0.0.1 -p "$broker" -t "$1" --retained-only -W 1 -F '%t %p' 2>/dev/null; }
within 100 mosquitto_sub -h 127.0.0.1 -p "$broker" -t x -E 2>/dev/null || { echo "harness: mosquitto did not come up" >&2; exit 1; }

# The stdout form, a line a read; Ctrl-C ends it with exit 0.
"${wine_cli[@]}" publish --sensor COM1:1-3 --interval 200 >"$dir/lines.out" 2>"$dir/lines.err" &
run=$!
check "a line a read, each sensor named" within 150 grep -q ' COM1-2 25.84 ℃, 56.30 %Rh' "$dir/lines.out"
check "a station that is not there reads 'no answer'" within 50 grep -q ' COM1-3 no answer' "$dir/lines.out"
check "and goes offline after three" within 50 grep -q 'COM1-3 offline: no answer 3 times in a row' "$dir/lines.err"
kill -INT $run
wait $run
status=$?
why="exit $status; $(cat "$dir/lines.err")"
check "Ctrl-C ends it with exit 0" test $status -eq 0

# MQTT and /metrics at once.
"${wine_cli[@]}" publish --sensor COM1:1-3 --interval 200 --mqtt "127.0.0.1:$broker" --metrics 0 --node-id win \
    >"$dir/publish.out" 2>"$dir/publish.err" &
run=$!
check "/metrics is served on the loopback" within 150 grep -q 'serving http://127.0.0.1:[0-9]*/metrics' "$dir/publish.err"
metrics=$(grep -o 'http://127.0.0.1:[0-9]*/metrics' "$dir/publish.err" | head -n1)
scraped() { curl -sf "$metrics" >"$dir/metrics.txt" && grep -q "$1" "$dir/metrics.txt"; }
check "the temperature of station 2 on /metrics" \
    within 100 scraped '^ht7250_temperature_celsius{node="win",port="COM1",station="2"} 25.84$'
check "station 3 there only as ht7250_up 0" \
    grep -q '^ht7250_up{node="win",port="COM1",station="3"} 0$' "$dir/metrics.txt"
promtool_silent() { local out; out=$(promtool check metrics <"$dir/metrics.txt" 2>&1) && [ -z "$out" ] || { why=$out; false; }; }
check "promtool check metrics says nothing" promtool_silent
has_retained() { retained '#' >"$dir/retained.txt"; grep -qx "$1" "$dir/retained.txt"; }
check "the status online, retained" within 100 has_retained 'ht7250/win/status online'
check "station 1 online, retained" within 50 has_retained 'ht7250/win/COM1-1/availability online'
check "station 3 offline, retained" within 50 has_retained 'ht7250/win/COM1-3/availability offline'
configs=$(grep -c '^homeassistant/sensor/ht7250_win_COM1-[123]_[a-z_]*/config {' "$dir/retained.txt")
why="$configs configs"
check "Home Assistant's twelve configs, retained" test "$configs" -eq 12
state() { mosquitto_sub -h 127.0.0.1 -p "$broker" -t ht7250/win/COM1-1/state -C 1 -W 5 2>/dev/null; }
why=$(state)
check "a state of station 1 with its values" grep -q '"temperature":25.34,"humidity":55.30' <<<"$why"
kill -INT $run
wait $run
status=$?
why="exit $status; $(cat "$dir/publish.err")"
check "Ctrl-C ends it with exit 0" test $status -eq 0
check "having said offline to the broker" has_retained 'ht7250/win/status offline'

# No port at all: exit 3.
"${wine_cli[@]}" publish --sensor COM2:1 >"$dir/none.out" 2>"$dir/none.err"
status=$?
why="exit $status; $(cat "$dir/none.err")"
check "no port at all that opens: exit 3" test $status -eq 3

echo "Totals: $passes passed, $fails failed"
[ $fails -eq 0 ]
