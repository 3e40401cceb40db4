#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer and UBSan on) and runs
# each from its seed corpus for SECONDS (default 60), four at a time.
# Usage: fuzz/run.sh [SECONDS] [build dir]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-60}
DIR=${2:-$ROOT/build-fuzz}

[ -f "$DIR/build.ninja" ] || CC=clang CXX=clang++ cmake -S "$ROOT" -B "$DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHT_SANITIZE=ON
cmake "$DIR" -DHT_FUZZ_SECONDS="$SECONDS_EACH" >/dev/null
cmake --build "$DIR" --target fuzzers -j "$(nproc)"
ctest --test-dir "$DIR" -L fuzz -j 4 --output-on-failure
grep -h 'DONE' "$DIR/Testing/Temporary/LastTest.log" || true
