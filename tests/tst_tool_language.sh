#!/usr/bin/env bash
# The window's language as a user chooses it, from the program itself on a
# virtual display: Chinese whatever the locale, English from HT7250_LANG=en,
# --lang en and the launcher entry's "English" action; --lang wins over the
# environment; a language the window does not have is refused.
#
#   tst_tool_language.sh HT7250_TOOL DESKTOP_FILE
set -u
tool=$1 desktop=$2
zh='HT7250K 温湿度传感器工具软件V14.11.13'
en='HT7250K Temperature and Humidity Sensor Tool V14.11.13'
for program in Xvfb xdotool; do
    command -v $program >/dev/null && continue
    echo "SKIP: $program is not installed (Debian packages xvfb and xdotool)"
    [ -n "${HT_TESTS_NEED_ALL:-}" ] && exit 1
    exit 0
done
dir=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT
fails=0 passes=0
pass() { passes=$((passes + 1)); echo "PASS: $*"; }
failed() { fails=$((fails + 1)); echo "FAIL: $*"; }

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
[ -s "$dir/display" ] || { echo "FAIL: Xvfb did not start: $(cat "$dir/xvfb.log")"; exit 1; }
export DISPLAY=:$(head -n1 "$dir/display")
# No port behind COM1: the window starts, its open passed over, on any machine.
export HT7250_COM1=$dir/no-such-port
export XDG_RUNTIME_DIR=$dir
# libxkbcommon-x11 hands strndup a key name without its NUL, as strndup
# allows; ASan's strict string check would stop the window right there.
[ -n "${ASAN_OPTIONS:-}" ] && export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"

# case NAME TITLE ENV... -- ARGS...: the window's title once it shows.
case_title() {
    local name=$1 want=$2 envs=() title= pid
    shift 2
    while [ $# -gt 0 ] && [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    env "${envs[@]}" "$tool" "$@" >"$dir/out" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
        title=$(xdotool search --onlyvisible --pid "$pid" --name 'HT7250K' getwindowname 2>/dev/null | head -n1)
        [ -n "$title" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    if [ "$title" = "$want" ]; then pass "$name"; else failed "$name: the window is \"$title\", not \"$want\" ($(cat "$dir/out"))"; fi
}

case_title "no choice, an English locale" "$zh" LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 LANGUAGE=en -- 
case_title "no choice, a Chinese locale" "$zh" LANG=zh_CN.UTF-8 --
case_title "HT7250_LANG=en" "$en" HT7250_LANG=en --
case_title "--lang en" "$en" -- --lang en
case_title "--lang=en" "$en" -- --lang=en
case_title "--lang zh over HT7250_LANG=en" "$zh" HT7250_LANG=en -- --lang zh
case_title "an unknown HT7250_LANG starts in Chinese" "$zh" HT7250_LANG=fr --
# The launcher entry's action, its command line as a desktop runs it.
exec_line=$(awk '/^\[Desktop Action english\]/ { a = 1; next } /^\[/ { a = 0 } a && /^Exec=/ { sub(/^Exec=/, ""); print }' "$desktop")
read -r -a words <<<"$exec_line"
if [ "${words[0]:-}" = ht7250-tool ]; then
    case_title "the launcher's English action ($exec_line)" "$en" -- "${words[@]:1}"
else
    failed "the launcher entry has no English action starting ht7250-tool: \"$exec_line\""
fi

# A choice the window cannot take is said, and nothing starts. Help and a
# wrong language are said on a terminal without a display too.
refused() { # name want-in-stderr how args...: how is "no-display" or "offscreen"
    local name=$1 want=$2 how=$3 status=0 run=(env -u DISPLAY)
    shift 3
    [ "$how" = offscreen ] && run+=(QT_QPA_PLATFORM=offscreen)
    "${run[@]}" "$tool" "$@" >"$dir/out" 2>"$dir/err" || status=$?
    if [ $status -eq 2 ] && grep -qF -- "$want" "$dir/err" && grep -q '^usage: ht7250-tool' "$dir/err"; then
        pass "$name"
    else
        failed "$name: exit $status, stderr: $(cat "$dir/err")"
    fi
}
refused "--lang fr" 'no language "fr"' no-display --lang fr
refused "--lang without its language" "--lang needs a language" no-display --lang
refused "an unknown option" "unknown option --colour" offscreen --colour
refused "an argument" "takes no arguments: COM3" offscreen COM3
status=0
env -u DISPLAY "$tool" --help >"$dir/help" 2>&1 || status=$?
if [ $status -eq 0 ] && grep -q -- '--lang en' "$dir/help" && grep -q HT7250_LANG "$dir/help"; then
    pass "--help, no display"
else
    failed "--help, no display: exit $status: $(cat "$dir/help")"
fi

echo "$passes passed, $fails failed"
[ $fails -eq 0 ]
