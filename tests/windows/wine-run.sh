#!/usr/bin/env bash
# Runs a program of the Windows build under Wine (CTest's emulator there):
#   wine-run.sh WINEPREFIX DLL_DIR... -- PROGRAM [ARGS...]
# HT_WINE_PREFIX, when set, takes the place of WINEPREFIX (a test that
# remaps COM ports keeps a prefix of its own). WINE names the wine64 loader.
set -euo pipefail
prefix=${HT_WINE_PREFIX:-$1}
shift
path=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    path+="${path:+;}Z:${1//\//\\}"
    shift
done
[ "${1:-}" = -- ] && shift
[ $# -gt 0 ] || { echo "usage: $0 WINEPREFIX DLL_DIR... -- PROGRAM [ARGS...]" >&2; exit 2; }

wine=${WINE:-/usr/lib/wine/wine64}
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all} WINEPATH=$path
# No prompts to install Mono or Gecko when the prefix is made.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# Qt's variables reach a Windows program only written WINEQT_...; without
# stderr logging Qt Test's output goes to the debugger channel, unseen.
export QT_FORCE_STDERR_LOGGING=${QT_FORCE_STDERR_LOGGING:-1}
while IFS= read -r name; do
    export "WINE$name=${!name}"
done < <(compgen -e | grep '^QT_' || true)

# The first program makes the prefix; tests started in parallel wait for it.
# Debian's Wine has no fonts of its own and finds the host's through
# fontconfig, which has no Arial: Liberation Sans, which has its metrics,
# stands in for it, as on Linux. A prefix made before that gets it too.
if [ ! -f "$prefix/.ht7250-ready" ]; then
    mkdir -p "$(dirname "$prefix")"
    flock "$prefix.lock" sh -c '[ -f "$1/.ht7250-ready" ] && exit
        { [ -f "$1/system.reg" ] || "$2" wineboot -i; } >/dev/null 2>&1 &&
        "$2" reg add "HKCU\Software\Wine\Fonts\Replacements" /v Arial /d "Liberation Sans" /f >/dev/null 2>&1 &&
        touch "$1/.ht7250-ready"' sh "$prefix" "$wine"
fi
exec "$wine" "$@"
