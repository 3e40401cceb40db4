#!/usr/bin/env bash
# Makes the Windows package from a cross-build: installs it into a folder of
# its own (the tool, the DLLs it imports, Qt's plugins, the icon; stripped),
# then wraps that folder as an NSIS installer and as a plain zip.
#
#   package.sh BUILD_DIR NAME DESKTOP_ENTRY
#
# gives BUILD_DIR/NAME-setup.exe and BUILD_DIR/NAME.zip; the folder stays in
# BUILD_DIR/package/NAME. The shortcut takes its names and comments from the
# Linux launcher entry, so the two cannot drift apart.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 3 ] || { echo "usage: $0 BUILD_DIR NAME DESKTOP_ENTRY" >&2; exit 2; }
build=$1 name=$2 desktop=$3
out=$build/package
stage=$out/$name
rm -rf "$stage"
mkdir -p "$out"
cmake --install "$build" --prefix "$stage" --strip >/dev/null

entry() { # key: the launcher entry's value, as an NSIS string
    local v
    v=$(sed -n "s/^$1=//p" "$desktop" | head -n1)
    [ -n "$v" ] || { echo "package: $desktop has no $1" >&2; exit 1; }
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
    echo "!define VERSION \"${HT_VERSION:?HT_VERSION names the version}\""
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

makensis -V2 -INPUTCHARSET UTF8 -DCONTENTS="$contents" -DOUTFILE="$build/$name-setup.exe" \
    "$here/installer.nsi"
rm -f "$build/$name.zip"
(cd "$out" && cmake -E tar cf "$build/$name.zip" --format=zip "$name")
