#!/usr/bin/env bash
# The Windows side's tests, on this Linux machine: builds Qt for Windows if
# the cache has none (packaging/windows/build-qt.sh), cross-builds the parts
# that build for Windows into build-windows/, and runs their tests under
# Wine. The Win32 serial control's own tests run against ht7250-sim from the
# Linux build (build/, made here if missing). Extra arguments go to ctest.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/deps.sh"

ensure_packages "${BUILD_PACKAGES[@]}" g++-mingw-w64-x86-64-posix wine64 python3
qt=$("$ROOT/packaging/windows/build-qt.sh")

# The simulator is a Linux program: only it is needed from the host build.
[ -f "$ROOT/build/build.ninja" ] || cmake -S "$ROOT" -B "$ROOT/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$ROOT/build" --target ht7250-sim

# Configured each time, which is quick, so a new Qt prefix takes effect.
win=$ROOT/build-windows
cmake -S "$ROOT" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DHT_HOST_SIM="$ROOT/build/sim/ht7250-sim" >/dev/null
cmake --build "$win" -j "$(nproc)"
ctest --test-dir "$win" --output-on-failure -j "$(nproc)" "$@"
