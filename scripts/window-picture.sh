#!/usr/bin/env bash
# Takes the README's picture of the window: the real tool on a virtual
# display, COM1 behind the simulated sensor, one 单次 read shown under a
# green lamp. Run it again whenever the form changes:
#   scripts/window-picture.sh [OUT.png]      (default docs/window.png)
#   HT7250_LANG=en scripts/window-picture.sh docs/window-en.png
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$ROOT/scripts/deps.sh"
out=$(realpath -m "${1:-$ROOT/docs/window.png}")

ensure_packages --for "the window's picture" "${BUILD_PACKAGES[@]}" xvfb xdotool imagemagick x11-utils python3
build_tree "$ROOT/build" RelWithDebInfo --target ht7250-tool ht7250-sim
tool=$(find "$ROOT/build" -path "$ROOT/build/tests" -prune -o -name ht7250-tool -type f -perm -u+x -print | head -n1)
[ -x "$tool" ] || { echo "no ht7250-tool in build/" >&2; exit 1; }
form=$ROOT/window/frmmain.ui

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

coproc SIM { exec "$ROOT/build/sim/ht7250-sim" --link "$work/COM1" --temp 23.45 --humidity 51.20; }
pids+=("$SIM_PID")
read -r -t 10 _ <&"${SIM[0]}" || { echo "the simulated sensor did not start" >&2; exit 1; }

display=
for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=:$n; break; }
done
[ -n "$display" ] || { echo "no free display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -dpi 96 >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

HT7250_COM1=$work/COM1 "$tool" >"$work/tool.log" 2>&1 &
pids+=($!)
win=
for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name 'HT7250K' 2>/dev/null | head -n1) && [ -n "$win" ] && break
    sleep 0.1
done
[ -n "$win" ] || { echo "the tool showed no window" >&2; cat "$work/tool.log" >&2; exit 1; }

# Without a window manager the client area is the window, at its own 0,0.
read -r x y < <(python3 "$ROOT/scripts/form_geometry.py" "$form" comDoOnce --centre)
read -r lx ly < <(python3 "$ROOT/scripts/form_geometry.py" "$form" imgConnected --centre)
sleep 0.5
xdotool mousemove --window "$win" --sync "$x" "$y" click 1
mkdir -p "$(dirname "$out")"
for _ in $(seq 40); do
    sleep 0.25
    import -window "$win" "$work/shot.png"
    read -r r g _ < <(convert "$work/shot.png" -format "%[fx:int(255*p{$lx,$ly}.r)] %[fx:int(255*p{$lx,$ly}.g)] %[fx:int(255*p{$lx,$ly}.b)]\n" info:)
    if [ "$g" -gt 180 ] && [ "$r" -lt 120 ]; then
        sleep 0.3 # the values paint with the lamp; let the last frame settle
        import -window "$win" "$out"
        echo "$out"
        exit 0
    fi
done
echo "the lamp did not turn green after 单次 (last picture: $work/shot.png)" >&2
cp "$work/shot.png" "$out.failed.png"
exit 1
