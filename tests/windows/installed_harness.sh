#!/usr/bin/env bash
# The Windows package as a technician gets it, under Wine on a virtual
# display, against ht7250-sim behind COM1:
#
#   installed_harness.sh SETUP ZIP SIM FORM WORK -- WINE_RUN TEST_PROGRAM QT_TEST_DLL
#
# 1. installs SETUP silently (/S) into a fresh Wine prefix in WORK, and checks
#    that it holds what ZIP holds, the Start-menu shortcut and the entry in
#    Apps & features, and that the executable is a window program with the
#    window's icon;
# 2. runs TEST_PROGRAM (with Qt's test library, which the package lacks)
#    from the installed folder: the window on the Win32 serial control reads,
#    writes and reads again;
# 3. starts the installed ht7250-tool.exe itself, clicks 单次 and 设置 where
#    FORM (the .ui) puts them, and checks the simulator's log and the lamp
#    on the screen; the screenshots stay in WORK;
# 4. uninstalls silently and checks that nothing of the package is left;
# 5. does both again in Chinese (/LANG=2052).
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -eq 9 ] && [ "$6" = -- ] || {
    echo "usage: $0 SETUP ZIP SIM FORM WORK -- WINE_RUN TEST_PROGRAM QT_TEST_DLL" >&2; exit 2; }
setup=$1 zip=$2 sim=$3 form=$4 work=$5 wine_run=$7 program=$8 qt_test=$9
prefix=$work/prefix
say() { echo "installed_harness: $*" >&2; }
fail() { say "FAIL: $*"; exit 1; }
# Wine names Unix files in the locale's character set: UTF-8, for the Chinese shortcut.
wine() { LC_ALL=C.UTF-8 HT_WINE_PREFIX=$prefix "$wine_run" "$prefix" -- "$@"; }

rm -rf "$work"
mkdir -p "$work"
dir=$(mktemp -d "${TMPDIR:-/tmp}/ht7250-installed.XXXXXX")
pids=()
cleanup() { # Wine's programs first, while their display is still there
    WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

start_display "$dir" || fail "no display"
pids+=("$xvfb_pid")

"$sim" --link "$dir/com1" --log 2>"$work/sim.log" >"$dir/sim.out" &
pids+=($!)
for _ in $(seq 100); do [ -e "$dir/com1" ] && break; sleep 0.1; done
[ -e "$dir/com1" ] || fail "ht7250-sim did not come up: $(cat "$work/sim.log")"

reg_runner=(wine)
map_com_ports "$dir" "$prefix" COM1="$dir/com1" || fail "COM1 not mapped"

# 1. The silent install.
wine "$(winpath "$setup")" /S || fail "the installer exited with $?"
installed=$prefix/drive_c/Program\ Files/HT7250\ Sensor\ Tool
[ -d "$installed" ] || fail "nothing in C:\\Program Files\\HT7250 Sensor Tool"
(cmake -E tar tf "$zip" | sed -n 's|^[^/]*/||p' | grep -v '/$' | grep . ; echo uninstall.exe) | sort >"$dir/expected"
(cd "$installed" && find . -type f | sed 's|^\./||' | sort) >"$dir/got"
diff -u "$dir/expected" "$dir/got" >&2 || fail "the installed files are not the zip's"
desktop=$(dirname "$form")/../packaging/ht7250-tool.desktop
name=$(sed -n 's/^Name=//p' "$desktop")
link=$prefix/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/$name.lnk
[ -f "$link" ] || fail "no shortcut \"$name.lnk\" in the Start menu"
grep -aq 'ht7250-tool.exe' "$link" || fail "the shortcut does not start ht7250-tool.exe"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ht7250-tool'
wine reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninstall.exe' ||
    fail "no uninstall entry in Apps & features"
# The executable is a window program (no console opens beside it), and the
# icon in its resources is the one beside it, the window's own picture.
python3 - "$installed/ht7250-tool.exe" "$installed/ht7250-tool.ico" <<'PY' || fail "ht7250-tool.exe"
import struct, sys
exe, ico = (open(f, 'rb').read() for f in sys.argv[1:])
pe = struct.unpack_from('<I', exe, 0x3c)[0]
subsystem = struct.unpack_from('<H', exe, pe + 24 + 68)[0]  # in the optional header
if subsystem != 2:
    sys.exit('ht7250-tool.exe: subsystem %d, not 2 (a window program)' % subsystem)
for i in range(struct.unpack_from('<H', ico, 4)[0]):
    size, offset = struct.unpack_from('<II', ico, 6 + 16 * i + 8)
    if ico[offset:offset + size] not in exe:
        sys.exit('ht7250-tool.exe: image %d of ht7250-tool.ico is not among its resources' % i)
PY
xpm=$(dirname "$form")/images/ht7250-tool.xpm
differ=$(compare -metric AE "$installed/ht7250-tool.ico[1]" "$xpm" null: 2>&1) || true
[ "$differ" = 0 ] || fail "the icon's 32-pixel image is not the window's ($differ pixels differ)"
say "installed: $(wc -l <"$dir/got") files, shortcut \"$name\""

# 2. The test program among the installed files; it leaves with them.
cp "$program" "$qt_test" "$installed/"
win_installed='C:\Program Files\HT7250 Sensor Tool'
status=0
HT_WIN_SIM_LOG=$(winpath "$work/sim.log") QT_QPA_PLATFORM=windows:fontengine=freetype \
    wine "$win_installed\\$(basename "$program")" || status=$?
rm -f "$installed/$(basename "$program")" "$installed/$(basename "$qt_test")"
[ $status -eq 0 ] || fail "$(basename "$program") failed"

# 3. The installed tool itself, clicked as a technician would.
geometry() { # widget: "x y width height" in the window, from the form
    python3 - "$form" "$1" <<'PY'
import sys, xml.etree.ElementTree as ET
# Each geometry is its parent's; the form's own is the window's.
def find(node, x, y):
    for w in node.findall('widget'):
        r = w.find("property[@name='geometry']/rect")
        wx = x + int(r.find('x').text) if r is not None else x
        wy = y + int(r.find('y').text) if r is not None else y
        if w.get('name') == sys.argv[2]:
            return wx, wy, int(r.find('width').text), int(r.find('height').text)
        found = find(w, wx, wy)
        if found:
            return found
top = ET.parse(sys.argv[1]).getroot().find('widget')
found = find(top, 0, 0)
sys.exit("no widget " + sys.argv[2]) if not found else print(*found)
PY
}
centre() { # widget: "x y"
    local x y w h
    read -r x y w h < <(geometry "$1")
    echo $((x + w / 2)) $((y + h / 2))
}
# The pixels of a widget that differ between two screenshots.
changed() { # widget before.png after.png
    local x y w h
    read -r x y w h < <(geometry "$1")
    compare -metric AE "$2[${w}x${h}+${x}+${y}]" "$3[${w}x${h}+${x}+${y}]" null: 2>&1 || true
}
lamp() { # screenshot: the lamp's colour at its centre, as "r g b"
    read -r lx ly < <(centre imgConnected)
    convert "$1" -format "%[fx:int(255*p{$lx,$ly}.r)] %[fx:int(255*p{$lx,$ly}.g)] %[fx:int(255*p{$lx,$ly}.b)]" info:
}
is() { # red|green "r g b"
    local r g b
    read -r r g b <<<"$2"
    case $1 in
    red) [ "$r" -gt 180 ] && [ "$g" -lt 120 ] ;;
    green) [ "$g" -gt 180 ] && [ "$r" -lt 120 ] ;;
    esac
}
# Screenshots into FILE until the lamp shows COLOUR, for up to ten seconds.
shot_until() { # colour file
    for _ in $(seq 20); do
        import -window "$win" "$2"
        colour=$(lamp "$2")
        is "$1" "$colour" && return 0
        sleep 0.5
    done
    return 1
}
since() { tail -n +"$(($1 + 1))" "$work/sim.log"; } # the log after line N

wine "$win_installed\\ht7250-tool.exe" >"$dir/tool.out" 2>&1 &
tool=$!
pids+=($tool)
win=
for _ in $(seq 150); do
    win=$(xdotool search --onlyvisible --name 'HT7250K' 2>/dev/null | head -n1) && [ -n "$win" ] && break
    sleep 0.2
done
[ -n "$win" ] || fail "the installed tool showed no window"
# Painted, port open, nothing asked yet: the lamp is red.
shot_until red "$work/started.png" || fail "the started tool's lamp is $colour, not red (see $work/started.png)"
click() { # widget
    local x y
    read -r x y < <(centre "$1")
    xdotool mousemove --window "$win" --sync "$x" "$y" click 1
}
lines=$(wc -l <"$work/sim.log")
click comDoOnce
for _ in $(seq 100); do since "$lines" | grep -q '^tx ' && break; sleep 0.1; done
since "$lines" | grep -q '^rx 01 03 00 00 00 05 85 C9' || fail "单次 sent no read to COM1: $(since "$lines")"
shot_until green "$work/single-read.png" || fail "after 单次 the lamp is $colour, not green (see $work/single-read.png)"
since "$lines" | sed 's/^/  sim: /' >&2

lines=$(wc -l <"$work/sim.log")
click cmdSet_0 # writes the temperature offset the read put in its field
for _ in $(seq 100); do since "$lines" | grep -q '^tx ' && break; sleep 0.1; done
since "$lines" | grep -q '^rx FA 06 0A 00 00 96 1F F7' || fail "设置 sent no write of 1.50: $(since "$lines")"
shot_until green "$work/write.png" || fail "after 设置 the lamp is $colour, not green (see $work/write.png)"
# The lamp was green before as well: the reply box shows the echo instead.
differs() { local n; n=$(changed "$@"); [[ $n =~ ^[0-9]+$ ]] && [ "$n" -gt 0 ]; }
for _ in $(seq 20); do
    differs txtState "$work/single-read.png" "$work/write.png" && break
    sleep 0.5
    import -window "$win" "$work/write.png"
done
differs txtState "$work/single-read.png" "$work/write.png" ||
    fail "after 设置 the reply box still shows the read's reply (see $work/write.png)"
since "$lines" | sed 's/^/  sim: /' >&2
# Closed as from its title bar (taskkill without /f sends WM_CLOSE); its
# DLLs are free to go only once it has ended.
wine taskkill /im ht7250-tool.exe >/dev/null 2>&1
for _ in $(seq 100); do kill -0 "$tool" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$tool" 2>/dev/null || fail "the installed tool did not end when its window was closed"
say "the installed tool read and wrote through COM1; screenshots in $work"

# 4. The silent uninstall: _?= keeps it in place, so it ends before we look.
# The uninstaller finds _?= only unquoted, as the last thing on its command
# line, which a batch file gives it as written (wine would quote it).
uninstall() { # shortcut
    printf '"%s\\uninstall.exe" /S _?=%s\r\n' "$win_installed" "$win_installed" >"$dir/uninstall.bat"
    wine cmd /c "$(winpath "$dir/uninstall.bat")" >/dev/null || fail "the uninstaller exited with $?"
    left=$(cd "$installed" && find . -type f ! -name uninstall.exe | sed 's|^\./||')
    [ -z "$left" ] || fail "left after uninstalling: $left"
    [ ! -e "$1" ] || fail "the shortcut is left after uninstalling"
    ! wine reg query "$key" >/dev/null 2>&1 || fail "the Apps & features entry is left after uninstalling"
}
uninstall "$link"
say "uninstalled"

# 5. In Chinese: the shortcut and the entry take the launcher entry's Chinese name.
wine "$(winpath "$setup")" /S /LANG=2052 || fail "the Chinese install exited with $?"
zh=$(sed -n 's/^Name\[zh_CN\]=//p' "$desktop")
zh_link=$(dirname "$link")/$zh.lnk
[ -f "$zh_link" ] || fail "no shortcut \"$zh.lnk\" after a Chinese install: $(ls "$(dirname "$link")")"
# reg query would print the name in the console's code page; an export is UTF-16.
wine reg export "$key" "$(winpath "$dir/entry.reg")" /y >/dev/null 2>&1
iconv -f UTF-16 -t UTF-8 "$dir/entry.reg" | grep -q "\"DisplayName\"=\"$zh\"" ||
    fail "the Chinese install's entry is not named $zh"
uninstall "$zh_link"
say "installed and uninstalled in Chinese: shortcut \"$zh\""
