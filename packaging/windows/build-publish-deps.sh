#!/usr/bin/env bash
# Builds what ht7250 publish needs beside Qt for 64-bit Windows
# (x86_64-w64-mingw32), from Debian's own sources, into a prefix outside the
# work tree that later runs reuse. Prints the prefix on stdout; the rest
# goes to stderr.
#
#   packaging/windows/build-publish-deps.sh
#
#   openssl      libcrypto and libssl, for libmosquitto's TLS
#   mosquitto    libmosquitto, the MQTT client library, with TLS and threads
#   cpp-httplib  httplib.h, the HTTP server of /metrics (a header alone)
#
# Each at the version Debian's archive offers now (apt-cache policy), fetched
# by debian_source (debian-source.sh). The prefix is
# ${XDG_CACHE_HOME:-~/.cache}/ht7250/ (HT7250_CACHE overrides) plus a name
# keyed on the versions, the options below and the toolchain file; it
# counts as built once its stamp is written, and keeps the source packages
# and how they were built in source/.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/deps.sh"
. "$ROOT/packaging/windows/debian-source.sh"

say() { echo "build-publish-deps: $*" >&2; }

ensure_packages g++-mingw-w64-x86-64-posix dpkg-dev cmake ninja-build make perl xz-utils >&2

TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
TRIPLE=x86_64-w64-mingw32
candidate() { apt-cache policy "$1" | sed -n 's/^ *Candidate: //p'; }
# source package, the binary package whose version it follows
SOURCES=("openssl libssl-dev" "mosquitto libmosquitto-dev" "cpp-httplib libcpp-httplib-dev")
declare -A version=()
for entry in "${SOURCES[@]}"; do
    read -r package binary <<<"$entry"
    version[$package]=$(candidate "$binary")
    [ -n "${version[$package]}" ] && [ "${version[$package]}" != "(none)" ] ||
        { say "the archive offers no $binary"; exit 1; }
done

# Only the libraries: no programs, tests or documents. OpenSSL without its
# legacy provider and engines, which the MQTT client does not use.
OPENSSL_OPTIONS=(mingw64 shared no-tests no-legacy no-engine)
# The client library alone, its threads on mingw's winpthreads: upstream's
# CMake names a pthreads-win32 of its own there, so WITH_THREADING goes in
# by the compiler's flags instead.
MOSQUITTO_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_CLIENTS=OFF -DWITH_PLUGINS=OFF
    -DDOCUMENTATION=OFF -DWITH_LIB_CPP=OFF -DWITH_CJSON=OFF
    -DWITH_TLS=ON -DWITH_THREADING=OFF
    "-DCMAKE_C_FLAGS=-DWITH_THREADING -pthread" -DCMAKE_SHARED_LINKER_FLAGS=-pthread
)

key=$({ for p in openssl mosquitto cpp-httplib; do echo "$p ${version[$p]}"; done
        printf '%s\n' "${OPENSSL_OPTIONS[@]}" "${MOSQUITTO_OPTIONS[@]}"; cat "$TOOLCHAIN"; } | sha256sum | cut -c1-12)
cache=${HT7250_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ht7250}
prefix=$cache/publish-deps-mingw64-$key
stamp=$prefix/.ht7250-built
work=$cache/work-publish-deps-$key
mkdir -p "$cache"

# One build at a time for a key; a second run waits and then finds it done.
exec 9>"$cache/publish-deps-$key.lock"
flock 9
if [ -f "$stamp" ]; then
    say "reusing $prefix"
    echo "$prefix"
    exit 0
fi

rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/source"
t0=$(date +%s)
for p in openssl mosquitto cpp-httplib; do
    download=$cache/source-$p-${version[$p]}
    debian_source "$p" "${version[$p]}" "$(printf '%s\n' "${SOURCES[@]}" | awk -v p="$p" '$1 == p { print $2 }')" \
        "$download" "$work/apt"
    dpkg-source -x "$download/${p}_"*.dsc "$work/$p" >&2
    cp "$download/${p}_"* "$prefix/source/"
done

say "building OpenSSL ${version[openssl]} (log: $work/openssl.log)"
(cd "$work/openssl" &&
    ./Configure "${OPENSSL_OPTIONS[@]}" --cross-compile-prefix=$TRIPLE- CC=gcc-posix CXX=g++-posix \
        --prefix="$prefix" --libdir=lib &&
    make -j "$(nproc)" build_libs && make install_dev install_runtime_libs) > "$work/openssl.log" 2>&1 ||
    { tail -n 30 "$work/openssl.log" >&2; exit 1; }

say "building libmosquitto ${version[mosquitto]} (log: $work/mosquitto.log)"
# FindOpenSSL on mingw looks for its libraries as LIB_EAY and SSL_EAY.
(cmake -G Ninja -S "$work/mosquitto" -B "$work/mosquitto-build" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_INSTALL_PREFIX="$prefix" "${MOSQUITTO_OPTIONS[@]}" \
        -DOPENSSL_INCLUDE_DIR="$prefix/include" -DLIB_EAY="$prefix/lib/libcrypto.dll.a" \
        -DSSL_EAY="$prefix/lib/libssl.dll.a" &&
    cmake --build "$work/mosquitto-build" && cmake --install "$work/mosquitto-build") > "$work/mosquitto.log" 2>&1 ||
    { tail -n 30 "$work/mosquitto.log" >&2; exit 1; }
# Upstream installs no import library; the linker takes the one it made.
cp "$work/mosquitto-build/lib/libmosquitto.dll.a" "$prefix/lib/"

cp "$work/cpp-httplib/httplib.h" "$prefix/include/"

{
    echo "What ht7250 publish uses beside Qt in the HT7250 Sensor Tool's Windows"
    echo "package, built from Debian's source packages, which this folder holds"
    echo "(\"dpkg-source -x NAME.dsc\" unpacks each with Debian's patches applied):"
    echo
    for p in openssl mosquitto cpp-httplib; do echo "  $p ${version[$p]}"; done
    echo
    echo "The compiler: Debian 12's $(dpkg-query -W -f='${Package} ${Version}' g++-mingw-w64-x86-64-posix)."
    echo
    echo "OpenSSL (libcrypto-3-x64.dll, libssl-3-x64.dll):"
    echo "  ./Configure ${OPENSSL_OPTIONS[*]} --cross-compile-prefix=$TRIPLE- CC=gcc-posix --prefix=<prefix> --libdir=lib"
    echo "  make build_libs && make install_dev install_runtime_libs"
    echo
    echo "libmosquitto (libmosquitto.dll), with CMake and Ninja:"
    echo "  cmake -G Ninja -S mosquitto -B build -DCMAKE_TOOLCHAIN_FILE=mingw-w64-x86_64.cmake \\"
    echo "      -DCMAKE_INSTALL_PREFIX=<prefix> \\"
    printf '      %s \\\n' "${MOSQUITTO_OPTIONS[@]}"
    echo "      -DOPENSSL_INCLUDE_DIR=<prefix>/include -DLIB_EAY=<prefix>/lib/libcrypto.dll.a -DSSL_EAY=<prefix>/lib/libssl.dll.a"
    echo "  cmake --build build && cmake --install build"
    echo
    echo "cpp-httplib: its httplib.h alone, compiled into ht7250-publish.dll without"
    echo "TLS and compression."
    echo
    echo "mingw-w64-x86_64.cmake, the toolchain file:"
    echo
    sed 's/^/  /' "$TOOLCHAIN"
} > "$prefix/source/BUILD-OPTIONS.txt"
t1=$(date +%s)
say "built in $((t1 - t0)) s on $(nproc) cores"
touch "$stamp"
rm -rf "$work"
echo "$prefix"
