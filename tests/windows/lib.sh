# Sourced by the Wine harnesses: what they share.

wineserver=${WINESERVER:-/usr/lib/wine/wineserver64}

winpath() { local p=${1//\//\\}; echo "Z:$p"; }

# A display of our own: Xvfb takes the first free number and says which.
# Exports DISPLAY; the server's pid is in xvfb_pid.
start_display() { # DIR
    local dir=$1
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || { echo "Xvfb did not start: $(cat "$dir/xvfb.log")" >&2; return 1; }
    export DISPLAY=:$(head -n1 "$dir/display")
}

# Points Wine's COM ports at Unix devices. Wine's mount manager rebuilds
# dosdevices/comN from the registry when the prefix's server starts, so the
# entries go there and the server starts anew: our own, its output kept
# apart, since it dumps its objects to stderr when a pty it holds hangs up.
# It stays a minute after its last program, not for ever, should the
# harness be killed before its clean-up.
# The caller's reg_runner array runs a Windows program in the prefix.
map_com_ports() { # DIR PREFIX COMn=PATH...
    local dir=$1 prefix=$2
    shift 2
    {
        printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\n'
        local port
        for port; do printf '"%s"="%s"\n' "${port%%=*}" "${port#*=}"; done
    } >"$dir/ports.reg"
    "${reg_runner[@]}" reg import "$(winpath "$dir/ports.reg")" >"$dir/reg.log" 2>&1 ||
        { echo "reg import of the COM ports failed: $(cat "$dir/reg.log")" >&2; return 1; }
    WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
    WINEPREFIX=$prefix "$wineserver" -w >/dev/null 2>&1 || true
    WINEPREFIX=$prefix "$wineserver" -p60 >"$dir/wineserver.log" 2>&1
}

# The command CTest gives a harness after its "--": the runner (wine-run.sh
# with its arguments, up to its own "--") and the program. Sets the arrays
# run (all of it) and runner.
split_runner() { # RUNNER... -- PROGRAM [ARGS...]
    run=("$@")
    runner=()
    local arg
    for arg in "$@"; do
        runner+=("$arg")
        [ "$arg" = -- ] && break
    done
}
