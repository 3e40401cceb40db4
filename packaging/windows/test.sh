#!/usr/bin/env bash
# The Windows side, on this Linux machine, one stage a line as in test.sh:
# Qt for Windows built once into a cache (build-qt.sh), the tool and its
# tests cross-built into build-windows/, the installer and the zip made, and
# the tests run under Wine: the window's suites, the Win32 serial control
# and the installed package against ht7250-sim, which comes from the Linux
# build (build/, made here if missing). Extra arguments go to ctest.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/deps.sh"

# WINDOWS_PACKAGES (scripts/deps.sh), and the fonts the layout tests measure.
ensure_packages --for "the Windows build and its tests" "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
# Everything a test looks for is installed: a gap fails, not skips.
export HT_TESTS_NEED_ALL=1

# build-qt.sh prints the prefix on stdout; its log goes with the others.
log=$HT_LOGS/build-windows.log
mkdir -p "$HT_LOGS"
prefix_file=$HT_LOGS/qt-windows-prefix
run_stage "Qt for Windows (built once, then reused)" "$HT_LOGS/qt-windows.log" \
    sh -c '"$1" >"$2"' sh "$ROOT/packaging/windows/build-qt.sh" "$prefix_file"
qt=$(cat "$prefix_file")
deps_file=$HT_LOGS/publish-deps-windows-prefix
run_stage "publish's libraries for Windows (built once, then reused)" "$HT_LOGS/publish-deps-windows.log" \
    sh -c '"$1" >"$2"' sh "$ROOT/packaging/windows/build-publish-deps.sh" "$deps_file"
deps=$(cat "$deps_file")

build_tree "$ROOT/build" RelWithDebInfo --target ht7250-sim

# Configured each time, which is quick, so a new Qt prefix takes effect.
win=$ROOT/build-windows
run_stage "Configure build-windows/" "$log" \
    cmake -S "$ROOT" -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" -DHT_WINDOWS_DEPS="$deps" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DHT_HOST_SIM="$ROOT/build/sim/ht7250-sim"
run_stage "Cross-compile build-windows/" "$log" cmake --build "$win" -j "$(nproc)"
run_stage "Installer and zip" "$log" cmake --build "$win" --target ht_windows_package
show_stage "Windows tests under Wine (build-windows/)" \
    ctest --test-dir "$win" --output-on-failure -j "$(nproc)" "$@"
