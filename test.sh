#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite; then the
# same suite under AddressSanitizer and UndefinedBehaviorSanitizer, each
# fuzz target for a minute (HT_FUZZ_SECONDS), and the Windows build's suite
# under Wine. Extra arguments go to each ctest.
# Each line below is one stage; scripts/deps.sh has the helpers.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
. "$ROOT/scripts/deps.sh"
ctest_args=(--output-on-failure -j "$(nproc)")
# Everything the tests need is installed below: a test that finds a peer, a
# font or a locale missing fails here instead of passing as a skip.
export HT_TESTS_NEED_ALL=1

# Nothing is compiled with the CJK font or the test packages: they are set up
# during the build (Liberation comes first, as in start.sh).
ensure_packages --for "building and testing the tool" "${COMPILE_PACKAGES[@]}" fonts-liberation2 \
    --later fonts-noto-cjk "${TEST_PACKAGES[@]}"
build_tree "$ROOT/build" RelWithDebInfo
packages_wait
show_stage "Test suite (build/)" ctest --test-dir "$ROOT/build" "${ctest_args[@]}" "$@"

# Any sanitizer report ends its process with an error and so fails its test.
# The soak runs in the plain build only: the sanitizers' own memory hides ours.
build_tree "$ROOT/build-asan" RelWithDebInfo -DHT_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:strict_string_checks=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    show_stage "Test suite under ASan and UBSan (build-asan/)" \
    ctest --test-dir "$ROOT/build-asan" "${ctest_args[@]}" -LE soak "$@"

show_stage "Fuzzing (build-fuzz/)" "$ROOT/fuzz/run.sh" "${HT_FUZZ_SECONDS:-60}"

# The Windows build (Qt for Windows built once into ~/.cache/ht7250/), its
# installer, and its tests under Wine.
show_stage "Windows build and tests under Wine (build-windows/)" "$ROOT/packaging/windows/test.sh" "$@"
