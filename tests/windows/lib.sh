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
    local status=0
    "${reg_runner[@]}" reg import "$(winpath "$dir/ports.reg")" >"$dir/reg.log" 2>&1 || status=$?
    [ $status -eq 0 ] || { echo "reg import of the COM ports exited with $status: $(cat "$dir/reg.log")" >&2; return 1; }
    # A server that a late program of the prefix started after -w (and so
    # with the ports) makes ours exit with 2: it goes, and ours starts again.
    local try
    for try in 1 2 3; do
        WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
        WINEPREFIX=$prefix "$wineserver" -w >/dev/null 2>&1 || true
        status=0
        WINEPREFIX=$prefix "$wineserver" -p60 >"$dir/wineserver.log" 2>&1 || status=$?
        [ $status -eq 0 ] && return 0
    done
    echo "the prefix's wineserver did not start anew (exit $status): $(cat "$dir/wineserver.log")" >&2
    return 1
}

# Runs a Windows command line from a batch file that writes down its exit
# code as Windows gives it, and returns that code. Wine's server kills a
# process (SIGKILL) whose Unix side is still there a moment after its last
# thread has ended, and the loader then exits with 137 whatever the program
# returned: under load that is not the program's status. ASCII only: cmd
# reads a batch file in the console's code page. The caller's win_runner
# array runs a Windows program in the prefix.
win_status() { # DIR LINE
    local dir=$1 line=$2
    # The redirection first: "echo 2>file" would be the error stream's.
    printf '@%s\r\n@>"%s" echo %%errorlevel%%\r\n' "$line" "$(winpath "$dir/status")" >"$dir/status.bat"
    rm -f "$dir/status"
    "${win_runner[@]}" cmd /c "$(winpath "$dir/status.bat")" || true
    local code=
    [ -f "$dir/status" ] && code=$(tr -dc '0-9' <"$dir/status")
    [ -n "$code" ] || { echo "no exit code came back from: $line" >&2; return 125; }
    return "$code"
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
