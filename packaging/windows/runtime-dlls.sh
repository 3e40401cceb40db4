#!/usr/bin/env bash
# The DLLs that Windows programs and DLLs need beside them, found by what
# they import: each "DLL Name" in the import table (objdump -p), followed
# through every DLL found, until no new name turns up.
#
#   runtime-dlls.sh [--system DIR] DIR... -- FILE...
#
# Prints the path of each DLL found in the DIRs, one a line. A name found in
# none of them is one Windows itself has; with --system, it must be in DIR
# (Wine's set of Windows DLLs), or the script fails naming it and who wants it.
# API set names (api-ms-win-..., ext-ms-win-...) are no files: the Windows
# loader maps them to its own DLLs.
set -euo pipefail
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
system=
[ "${1:-}" = --system ] && { system=$2; shift 2; }
dirs=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do dirs+=("$1"); shift; done
[ "${1:-}" = -- ] && [ $# -gt 1 ] || { echo "usage: $0 [--system DIR] DIR... -- FILE..." >&2; exit 2; }
shift

declare -A seen=() # lower-case name -> path, or "system"
queue=("$@")
status=0
# Windows names are case-blind; the search below is too.
find_in() { # dir name
    find "$1" -maxdepth 1 -iname "$2" -print -quit 2>/dev/null
}
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    names=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')
    for name in $names; do
        key=${name,,}
        [ -n "${seen[$key]:-}" ] && continue
        path=
        for dir in "${dirs[@]}"; do
            path=$(find_in "$dir" "$name")
            [ -n "$path" ] && break
        done
        if [ -n "$path" ]; then
            seen[$key]=$path
            echo "$path"
            queue+=("$path")
        elif [ -z "$system" ] || [[ $key == api-ms-win-* || $key == ext-ms-win-* ]] ||
            [ -n "$(find_in "$system" "$name")" ]; then
            seen[$key]=system
        else
            echo "runtime-dlls: $name, imported by $(basename "$file"), is neither in ${dirs[*]} nor a Windows DLL" >&2
            seen[$key]=missing
            status=1
        fi
    done
done
exit $status
