#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, and each
# fuzz target for a minute (HT_FUZZ_SECONDS). Extra arguments go to ctest.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts/deps.sh"

ensure_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
build_tree "$ROOT/build" RelWithDebInfo
ctest --test-dir "$ROOT/build" --output-on-failure -j "$(nproc)" "$@"

# Any sanitizer report ends its process with an error and so fails its test.
# The soak runs in the plain build only: the sanitizers' own memory hides ours.
build_tree "$ROOT/build-asan" RelWithDebInfo -DHT_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$ROOT/build-asan" --output-on-failure -j "$(nproc)" -LE soak "$@"

"$ROOT/fuzz/run.sh" "${HT_FUZZ_SECONDS:-60}"
