#!/usr/bin/env bash
# The benchmark in one command: installs what is missing, builds a Release
# tree of its own (build-bench) and prints the table of bench/RESULTS.md.
#   bench/run.sh               the tables (about three minutes)
#   bench/run.sh --companion   the command-line companion's table alone (one minute)
#   bench/run.sh --profile     callgrind of the round trip
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/deps.sh"

ensure_packages "${BUILD_PACKAGES[@]}" python3 libmodbus-dev libx11-dev pkg-config cutecom xvfb xdotool \
    x11-utils valgrind mbpoll
BUILD="$ROOT/build-bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHT_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target ht7250-tool ht7250 ht7250-sim bench-window bench-floor \
    bench-paint-floor bench-qtserial bench-modbus bench-mapwait bench-wake >&2
exec /usr/bin/python3 "$ROOT/bench/bench.py" "$BUILD" "$@"
