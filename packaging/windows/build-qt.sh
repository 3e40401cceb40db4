#!/usr/bin/env bash
# Builds Debian's Qt Base for 64-bit Windows (x86_64-w64-mingw32) with only
# what the tool and its tests need, into a prefix outside the work tree that
# later runs reuse. Prints the prefix on stdout; the rest goes to stderr.
#
#   packaging/windows/build-qt.sh
#
# The prefix is ${XDG_CACHE_HOME:-~/.cache}/ht7250/ (HT7250_CACHE overrides)
# plus a name keyed on the Qt version, the configure options and the
# toolchain file, so a change to any of them builds a new one. A prefix
# counts as built only once its stamp is written, after the install: an
# interrupted run leaves none, and the next run resumes the build.
#
# The source: Debian's own qt6-base of the version the host's Qt tools have
# (the cross build runs the host's moc, rcc and uic, which must match),
# fetched by debian_source (debian-source.sh).
#
# The prefix keeps that source package (the .dsc and its tarballs) in
# source/, with the options below in source/BUILD-OPTIONS.txt: whoever ships
# the Qt DLLs, as the Windows package does, publishes it beside them, as the
# LGPL asks. A prefix built without it gets it on the next run.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
. "$ROOT/scripts/deps.sh"
. "$ROOT/packaging/windows/debian-source.sh"

say() { echo "build-qt: $*" >&2; }

QT_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix qt6-base-dev qt6-base-dev-tools dpkg-dev cmake ninja-build xz-utils)
ensure_packages "${QT_WINDOWS_PACKAGES[@]}" >&2

TOOLCHAIN=$ROOT/cmake/mingw-w64-x86_64.cmake
version=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools) # 6.4.2+dfsg-10
upstream=${version%%+*}
upstream=${upstream%%-*}
orig=${version%-*} # 6.4.2+dfsg: the name of the unpacked tree

# Off: what neither the tool nor its tests use. OpenGL with dynamicgl (the
# windows platform plugin needs one of them); tablet events (Debian's source
# lacks wintab); DirectWrite 3, which 6.4 compiles only together with Direct2D.
# The bundled libraries stand in for system ones, which mingw lacks.
CONFIGURE_OPTIONS=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_pkg_config=OFF
    -DFEATURE_opengl=OFF
    -DFEATURE_dynamicgl=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_direct2d=OFF
    -DFEATURE_directwrite3=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_icu=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_ico=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_system_textmarkdownreader=OFF
)

key=$({ echo "$version"; printf '%s\n' "${CONFIGURE_OPTIONS[@]}"; cat "$TOOLCHAIN"; } | sha256sum | cut -c1-12)
cache=${HT7250_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/ht7250}
prefix=$cache/qt-$upstream-mingw64-$key
stamp=$prefix/.ht7250-built
work=$cache/work-qt-$key

mkdir -p "$cache"
# The source package, fetched once for the version and kept.
download=$cache/source-qt6-base-$version
fetch_source() { debian_source qt6-base "$version" qt6-base-dev-tools "$download" "$work/apt"; }
# The source package and how it was built, in the prefix.
keep_source() {
    [ -f "$prefix/source/.complete" ] && return
    fetch_source
    rm -rf "$prefix/source"
    mkdir -p "$prefix/source"
    cp -l "$download"/qt6-base_* "$prefix/source/" 2>/dev/null || cp "$download"/qt6-base_* "$prefix/source/"
    local dsc
    dsc=$(cd "$download" && ls qt6-base_*.dsc)
    {
        echo "Qt Base for 64-bit Windows (x86_64-w64-mingw32), as the HT7250 Sensor Tool's"
        echo "Windows package ships it, built from Debian's qt6-base $version: this folder"
        echo "holds its source package. \"dpkg-source -x $dsc\" unpacks it into"
        echo "qt6-base-$orig/ with Debian's patches applied (the tarballs' checksums"
        echo "are in the .dsc)."
        echo
        echo "The compiler: Debian 12's $(dpkg-query -W -f='${Package} ${Version}' g++-mingw-w64-x86-64-posix)."
        echo "Configured, built and installed with CMake and Ninja:"
        echo
        echo "  cmake -G Ninja -S qt6-base-$orig -B build \\"
        echo "      -DCMAKE_TOOLCHAIN_FILE=mingw-w64-x86_64.cmake \\"
        echo "      -DCMAKE_INSTALL_PREFIX=<prefix> \\"
        echo "      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \\"
        printf '      %s \\\n' "${CONFIGURE_OPTIONS[@]}" | sed '$ s/ \\$//'
        echo "  cmake --build build"
        echo "  cmake --install build"
        echo
        echo "QT_HOST_PATH is the build machine's Qt $upstream (Debian's qt6-base-dev-tools"
        echo "$version), whose moc, rcc and uic the cross build runs."
        echo
        echo "mingw-w64-x86_64.cmake, the toolchain file:"
        echo
        sed 's/^/  /' "$TOOLCHAIN"
    } > "$prefix/source/BUILD-OPTIONS.txt"
    touch "$prefix/source/.complete"
}

# One build at a time for a key; a second run waits and then finds it done.
exec 9>"$cache/qt-$key.lock"
flock 9
if [ -f "$stamp" ]; then
    keep_source
    say "reusing $prefix"
    echo "$prefix"
    exit 0
fi

# The source tree, once per work directory.
if [ ! -f "$work/src/.extracted" ]; then
    fetch_source
    rm -rf "$work/src"
    mkdir -p "$work/src"
    tree=$work/src/qt6-base-$orig
    dpkg-source -x "$download"/qt6-base_*.dsc "$tree" >&2
    [ -f "$tree/CMakeLists.txt" ] || { say "dpkg-source gave no source tree"; exit 1; }
    echo "$tree" > "$work/src/.extracted"
fi
src=$(cat "$work/src/.extracted")

build=$work/build
t0=$(date +%s)
if [ ! -f "$build/build.ninja" ]; then
    say "configuring"
    cmake -G Ninja -S "$src" -B "$build" \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        "${CONFIGURE_OPTIONS[@]}" > "$work/configure.log" 2>&1 \
        || { tail -n 40 "$work/configure.log" >&2; rm -f "$build/build.ninja"; exit 1; }
fi
t1=$(date +%s)
say "building (log: $work/build.log)"
cmake --build "$build" -j "$(nproc)" > "$work/build.log" 2>&1 \
    || { grep -A5 'FAILED:' "$work/build.log" | head -n 40 >&2; exit 1; }
t2=$(date +%s)
rm -rf "$prefix"
cmake --install "$build" > "$work/install.log" 2>&1 || { tail -n 20 "$work/install.log" >&2; exit 1; }
t3=$(date +%s)
say "configure $((t1 - t0)) s, build $((t2 - t1)) s, install $((t3 - t2)) s on $(nproc) cores"
printf 'qt6-base %s\nconfigure %s s\nbuild %s s\ncores %s\n' "$version" "$((t1 - t0))" "$((t2 - t1))" "$(nproc)" > "$stamp.new"
keep_source
mv "$stamp.new" "$stamp"
# The build tree is 1 GiB; the prefix is what later runs need.
rm -rf "$work"
echo "$prefix"
