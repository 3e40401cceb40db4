#!/usr/bin/env bash
# The benchmark in one command: installs what is missing, builds a Release
# tree of its own (build-bench) and prints the tables of docs/performance.md.
#   bench/run.sh                 the tables, each ratio the median of five rounds (about ten minutes)
#   bench/run.sh --quick         small rounds, to see that the bench runs (three minutes)
#   bench/run.sh --companion     the command-line companion's table alone (three minutes)
#   bench/run.sh --publish       ht7250 publish's table alone (about four minutes)
#   bench/run.sh --profile       callgrind of the round trip
#   bench/run.sh --syscalls      system calls and instructions an exchange, into docs/performance.md
#   bench/run.sh --growth [MIN]  the window polling for an hour (or MIN minutes), publish with
#                                1, 8 and 32 stations: a plot and a section of docs/performance.md
#   bench/run.sh --compare A B   two runs' ratios (build-bench/bench-records/*.json) side by side
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/deps.sh"

if [ "${1:-}" = --compare ]; then
    exec /usr/bin/python3 "$ROOT/bench/bench.py" "$@"
fi
ensure_packages --for "the benchmark" "${BUILD_PACKAGES[@]}" "${BENCH_PACKAGES[@]}"
ensure_packages --for "the benchmark's peers" "${BENCH_PEER_PACKAGES[@]}" ||
    echo "bench: could not install ${BENCH_PEER_PACKAGES[*]}; the rows beside them will say \"not measured\"" >&2
BUILD="$ROOT/build-bench"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DHT_BENCH=ON >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target bench-programs >&2
exec /usr/bin/python3 "$ROOT/bench/bench.py" "$BUILD" "$@"
