#!/usr/bin/env bash
# Makes the Windows package from a cross-build: installs it into a folder of
# its own (the programs, the DLLs they import, Qt's plugins, the icon;
# stripped), adds the licences, then wraps that folder as an NSIS installer
# and as a plain zip, and puts the source of the Qt it ships beside them.
#
#   package.sh BUILD_DIR NAME DESKTOP_ENTRY LICENSE QT_PREFIX CXX
#
# with HT_VERSION, HT_PUBLISHER and HT_COPYRIGHT in the environment, gives
# NAME-setup.exe, NAME.zip and NAME-qt-source/ (Debian's qt6-base source
# package, which build-qt.sh keeps in the prefix, and how it was built) in
# HT_PACKAGE_DIR, by default BUILD_DIR; the folder stays in package/NAME
# there. With a certificate given (sign.sh says how), the programs, the
# uninstaller and the installer are signed.
# The shortcut takes its names and comments from the Linux launcher entry,
# so the two cannot drift apart. CXX is the cross-compiler, whose runtime
# DLLs the package ships.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 7 ] || { echo "usage: $0 BUILD_DIR NAME DESKTOP_ENTRY LICENSE QT_PREFIX CXX DEPS_PREFIX" >&2; exit 2; }
build=$1 name=$2 desktop=$3 license=$4 qt=$5 cxx=$6 deps=$7
: "${HT_VERSION:?HT_VERSION names the version}" "${HT_PUBLISHER:?HT_PUBLISHER names the publisher}"
: "${HT_COPYRIGHT:?HT_COPYRIGHT names the copyright}"
fail() { echo "package: $*" >&2; exit 1; }
dest=${HT_PACKAGE_DIR:-$build}
out=$dest/package
stage=$out/$name
rm -rf "$stage"
mkdir -p "$out"
cmake --install "$build" --prefix "$stage" --strip >/dev/null

# --- Licences: the tool's own, and one for each part made by others -------
qt_source=$qt/source
[ -f "$qt_source/.complete" ] || fail "$qt has no source/ (build-qt.sh puts the Qt source package there)"
dsc=$(cd "$qt_source" && ls qt6-base_*.dsc)
qt_version=$(sed -n 's/^Version: //p' "$qt_source/$dsc")
# The Debian package that installed a file, with its version.
origin() { # file
    local path pkg
    path=$(realpath "$1")
    pkg=$(dpkg -S "$path" 2>/dev/null | head -n1 | cut -d: -f1) || true
    [ -n "$pkg" ] || fail "no Debian package has $path"
    echo "$pkg $(dpkg-query -W -f='${Version}' "$pkg")"
}
# publish's libraries (build-publish-deps.sh): each source package's version.
deps_source=$deps/source
[ -f "$deps_source/BUILD-OPTIONS.txt" ] || fail "$deps has no source/ (build-publish-deps.sh puts the source packages there)"
source_version() { sed -n 's/^Version: //p' "$deps_source/$1"_*.dsc; }
mosquitto_version=$(source_version mosquitto)
openssl_version=$(source_version openssl)
httplib_version=$(source_version cpp-httplib)
gcc=$(origin "$("$cxx" -print-file-name=libstdc++-6.dll)")
mingw=$(origin "$("$cxx" -print-file-name=libwinpthread-1.dll)")
read -r gcc_pkg gcc_version <<<"$gcc"
read -r mingw_pkg mingw_version <<<"$mingw"
licenses=$stage/licenses
mkdir -p "$licenses"
cp "$license" "$stage/LICENSE.txt"
sed -e "s|@VERSION@|$HT_VERSION|g" -e "s|@QT_VERSION@|$qt_version|g" \
    -e "s|@QT_SOURCE@|$name-qt-source|g" \
    -e "s|@MINGW_VERSION@|Debian's $mingw_pkg $mingw_version|g" \
    -e "s|@GCC_VERSION@|${gcc_version%%-*} (Debian's $gcc_pkg $gcc_version)|g" \
    -e "s|@MOSQUITTO_VERSION@|$mosquitto_version|g" -e "s|@OPENSSL_VERSION@|$openssl_version|g" \
    -e "s|@HTTPLIB_VERSION@|$httplib_version|g" \
    "$here/THIRD-PARTY-NOTICES.txt" >"$stage/THIRD-PARTY-NOTICES.txt"
cp /usr/share/common-licenses/LGPL-3 "$licenses/LGPL-3.0.txt"
cp /usr/share/common-licenses/GPL-3 "$licenses/GPL-3.0.txt"
tar -xJOf "$qt_source"/qt6-base_*.debian.tar.xz debian/copyright >"$licenses/qt6-base-copyright.txt"
cp "/usr/share/doc/$mingw_pkg/copyright" "$licenses/mingw-w64-copyright.txt"
cp "/usr/share/doc/$gcc_pkg/copyright" "$licenses/gcc-copyright.txt"
# A file of a source package's tarball, and Debian's copyright record of it.
from_tarball() { tar -xOf "$(ls "$deps_source/$1"_*.orig.tar.*z | head -n1)" --wildcards "*/$2"; }
for p in mosquitto openssl cpp-httplib; do
    tar -xJOf "$deps_source/$p"_*.debian.tar.xz debian/copyright >"$licenses/$p-copyright.txt"
done
from_tarball mosquitto edl-v10 >"$licenses/EDL-1.0.txt"
from_tarball cpp-httplib LICENSE >"$licenses/cpp-httplib-LICENSE.txt"
cp /usr/share/common-licenses/Apache-2.0 "$licenses/Apache-2.0.txt"
sed -n '/^GCC RUNTIME LIBRARY EXCEPTION$/,/requirements of the license of GCC\.$/p' \
    "$licenses/gcc-copyright.txt" >"$licenses/GCC-exception-3.1.txt"
grep -q 'license of GCC\.$' "$licenses/GCC-exception-3.1.txt" ||
    fail "no GCC Runtime Library Exception in /usr/share/doc/$gcc_pkg/copyright"
# Every DLL shipped has its notice: a new one fails here until it is added.
(cd "$stage" && find . -iname '*.dll' | sed 's|^\./||; s|/|\\|g') | while read -r dll; do
    grep -qF "$dll" "$stage/THIRD-PARTY-NOTICES.txt" ||
        fail "$dll is shipped, but $here/THIRD-PARTY-NOTICES.txt does not name it"
done
# Windows's own tools show them right with CRLF line ends.
find "$stage" -name '*.txt' -exec sed -i 's/\r\?$/\r/' {} +

# --- Signed, when a certificate is given --------------------------------------
sign= given=0
"$here/sign.sh" --given || given=$? # 2: a certificate given by halves
case $given in
0) sign=$here/sign.sh; "$sign" "$stage/ht7250-tool.exe" "$stage/ht7250.exe" ;;
1) ;;
*) exit 1 ;;
esac

# --- The installer and the zip ---------------------------------------------
entry() { # key: the launcher entry's value, as an NSIS string
    local v
    v=$(sed -n "s/^$1=//p" "$desktop" | head -n1)
    [ -n "$v" ] || fail "$desktop has no $1"
    v=${v//\$/\$\$}
    printf '%s' "${v//\"/\$\\\"}"
}
# Read before they are written out: a failure inside an echo's $(...)
# would not stop the script.
name_en=$(entry 'Name')
name_zh=$(entry 'Name\[zh_CN\]')
comment_en=$(entry 'Comment')
comment_zh=$(entry 'Comment\[zh_CN\]')
contents=$out/$name.nsh
{
    echo "!define VERSION \"$HT_VERSION\""
    echo "!define PUBLISHER \"$HT_PUBLISHER\""
    echo "!define COPYRIGHT \"$HT_COPYRIGHT\""
    [ -z "$sign" ] || echo "!define SIGN '\"$sign\"'"
    echo "!define STAGE \"$stage\""
    echo "!define NAME_EN \"$name_en\""
    echo "!define NAME_ZH \"$name_zh\""
    echo "!define COMMENT_EN \"$comment_en\""
    echo "!define COMMENT_ZH \"$comment_zh\""
    echo '!macro InstallFiles'
    (cd "$stage" && find . -type d | sort) | while read -r dir; do
        d=${dir#.}
        echo "    SetOutPath \"\$INSTDIR${d//\//\\}\""
        (cd "$stage/$dir" && find . -maxdepth 1 -type f | sort) | while read -r f; do
            echo "    File \"$stage${d}/${f#./}\""
        done
    done
    echo '!macroend'
    echo '!macro RemoveFiles'
    (cd "$stage" && find . -type f | sort) | while read -r f; do
        f=${f#.}
        echo "    Delete \"\$INSTDIR${f//\//\\}\""
    done
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
        dir=${dir#.}
        echo "    RMDir \"\$INSTDIR${dir//\//\\}\""
    done
    echo '!macroend'
} >"$contents"

makensis -V2 -INPUTCHARSET UTF8 -DCONTENTS="$contents" -DOUTFILE="$dest/$name-setup.exe" \
    "$here/installer.nsi"
rm -f "$dest/$name.zip"
(cd "$out" && cmake -E tar cf "$dest/$name.zip" --format=zip "$name")

# --- The source of the Qt shipped, for whoever publishes the package -------
rm -rf "$dest/$name-qt-source"
mkdir "$dest/$name-qt-source"
cp "$qt_source"/qt6-base_* "$qt_source/BUILD-OPTIONS.txt" "$dest/$name-qt-source/"
