#!/usr/bin/env bash
# The Windows package as a technician gets it, under Wine on a virtual
# display, against ht7250-sim behind COM1:
#
#   installed_harness.sh SETUP ZIP SIM FORM WORK PROBE -- WINE_RUN TEST_PROGRAM QT_TEST_DLL
#
# with HT_VERSION and HT_PUBLISHER, which Apps & features must show, in the
# environment. PROBE is win_probe.exe, which runs the entry's command lines
# as Windows does and reads shortcuts.
#
# 1. installs SETUP silently (/S) into a fresh Wine prefix in WORK, and checks
#    that it holds what ZIP holds, the Start-menu shortcut and the entry in
#    Apps & features with its version, publisher and size, the licences
#    beside the tool, the version resources of the programs, the installer
#    and the uninstaller, the installer's and the uninstaller's DPI setting,
#    that the executable is a window program with the window's icon, and that
#    nothing was started;
# 2. runs TEST_PROGRAM (with Qt's test library, which the package lacks)
#    from the installed folder: the window on the Win32 serial control reads,
#    writes and reads again;
# 3. marks every installed file, starts the installed ht7250-tool.exe itself,
#    clicks 单次 and 设置 where FORM (the .ui) puts them, and checks the
#    simulator's log and the lamp on the screen; the screenshots stay in WORK;
#    later opens the two Start-menu shortcuts, the Chinese window's and the
#    English one's, and checks the language of the window each starts;
# 4. while it runs, a silent install and the registered quiet uninstall fail
#    with exit code 3 and change no file; so does an install while the
#    companion runs; with both closed, the install replaces every file;
# 5. uninstalls with the registered quiet uninstall, with a file of the
#    user's in the folder: when it returns with 0, that file and its folder
#    stay, nothing of the package; a quoted /D= is refused;
# 6. installs in Chinese (/LANG=2052) into a new folder two levels deep with
#    Chinese names and spaces, and uninstalls: no folder it made is left;
# 7. installs in English, then again in Chinese into the same folder, then
#    into a second folder, refused while the first one's uninstaller fails,
#    and then removing the first; the first folder's
#    uninstaller, put back as a leftover and run at the end, leaves the
#    second install listed and whole; no shortcut is ever left without its
#    target.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -eq 10 ] && [ "$7" = -- ] || {
    echo "usage: $0 SETUP ZIP SIM FORM WORK PROBE -- WINE_RUN TEST_PROGRAM QT_TEST_DLL" >&2; exit 2; }
setup=$1 zip=$2 sim=$3 form=$4 work=$5 probe=$6 wine_run=$8 program=$9 qt_test=${10}
prefix=$work/prefix
say() { echo "installed_harness: $*" >&2; }
fail() { say "FAIL: $*"; exit 1; }
# Wine names Unix files in the locale's character set: UTF-8, for the Chinese shortcut.
wine() { LC_ALL=C.UTF-8 HT_WINE_PREFIX=$prefix "$wine_run" "$prefix" -- "$@"; }
: "${HT_VERSION:?}" "${HT_PUBLISHER:?}"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ht7250-tool'
entry() { # value: the Apps & features entry's value, as reg query prints it
    wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' |
        sed -n "s/^ *$1 *REG_[A-Z]* *//p"
}
# Whether a program of that name runs in our prefix: Wine's processes carry
# their Windows command line and the prefix in their environment.
runs() { # program.exe
    local pid
    for pid in $(pgrep -f "$1" || true); do
        tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$prefix" && return 0
    done
    return 1
}
# A command line as written: wine quotes each argument that holds a space,
# and NSIS takes /D= and _?= only unquoted, so cmd runs the line instead.
# run_bat: from a batch file, which cmd reads in the console's code page, so
# ASCII only. run_line: from cmd's own command line, Chinese and all, which
# cannot pass quotes on.
run_bat() { # line
    printf '%s\r\n' "$1" >"$dir/run.bat"
    wine cmd /c "$(winpath "$dir/run.bat")" >/dev/null
}
run_line() { # line
    wine cmd /c "$1"
}
# Debian's Python, whose pefile reads the programs' resources.
py=/usr/bin/python3
# A command line of the entry, run as Windows and management tools run it;
# its exit code.
registered() { # value
    wine "$(winpath "$probe")" run "$1"
}
# The registered quiet uninstall: it returns with 0 once all is done.
uninstall() {
    local status=0
    registered QuietUninstallString || status=$?
    [ $status -eq 0 ] || fail "the registered quiet uninstall exited with $status"
    ! wine reg query "$key" >/dev/null 2>&1 ||
        fail "the registered quiet uninstall returned with the Apps & features entry still there"
}
# The shortcuts in the Start menu, by name, one a line; fails on one whose
# target is not there.
shortcuts() {
    local lnk target
    for lnk in "$programs"/*.lnk; do
        [ -e "$lnk" ] || continue
        target=$(wine "$(winpath "$probe")" target "$(winpath "$lnk")" | tr -d '\r') ||
            fail "$(basename "$lnk") is not a shortcut Windows can read"
        target=${target//\\//}
        [ -f "$prefix/drive_c/${target#C:/}" ] || fail "the shortcut $(basename "$lnk") starts $target, which is not there"
        basename "$lnk" .lnk
    done
}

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

reg_runner=(wine) win_runner=(wine)
map_com_ports "$dir" "$prefix" COM1="$dir/com1" || fail "COM1 not mapped"

# 1. The silent install.
cp "$setup" "$dir/setup.exe" # where the path holds no space, for run_line
setup=$dir/setup.exe
wine "$(winpath "$setup")" /S || fail "the installer exited with $?"
# A silent install starts nothing; the finish page's tick is for people.
! runs ht7250-tool.exe || fail "the silent install started ht7250-tool.exe"
installed=$prefix/drive_c/Program\ Files/HT7250\ Sensor\ Tool
[ -d "$installed" ] || fail "nothing in C:\\Program Files\\HT7250 Sensor Tool"
(cmake -E tar tf "$zip" | sed -n 's|^[^/]*/||p' | grep -v '/$' | grep . ; echo uninstall.exe) | sort >"$dir/expected"
(cd "$installed" && find . -type f | sed 's|^\./||' | sort) >"$dir/got"
diff -u "$dir/expected" "$dir/got" >&2 || fail "the installed files are not the zip's"
desktop=$(dirname "$form")/../packaging/ht7250-tool.desktop
main_entry() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$1=//p" "$desktop"; } # a key of its main group
name=$(main_entry Name)
# Beside it, whatever the language of the install, the window in English.
en_name="$name (English)"
programs=$prefix/drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
link=$programs/$name.lnk
[ -f "$link" ] || fail "no shortcut \"$name.lnk\" in the Start menu"
grep -aq 'ht7250-tool.exe' "$link" || fail "the shortcut does not start ht7250-tool.exe"
en_link=$programs/$en_name.lnk
[ -f "$en_link" ] || fail "no shortcut \"$en_name.lnk\" in the Start menu"
# Only shortcuts a user starts: their names, sorted, against those expected.
is_shortcuts() { # when name...
    local when=$1 got want
    shift
    got=$(shortcuts | LC_ALL=C sort) || exit 1
    want=$(printf '%s\n' "$@" | LC_ALL=C sort)
    [ "$got" = "$want" ] || fail "$when the shortcuts are: $(echo $got)"
}
is_shortcuts "after the install" "$name" "$en_name"
[[ $(entry UninstallString) == *uninstall.exe* ]] || fail "no uninstall entry in Apps & features"
# What Apps & features shows: the project's version, its publisher, and
# the size in KiB of what the installer put there, which NSIS counts file
# by file in whole KiB.
[ "$(entry DisplayVersion)" = "$HT_VERSION" ] || fail "DisplayVersion is \"$(entry DisplayVersion)\", not $HT_VERSION"
[ "$(entry Publisher)" = "$HT_PUBLISHER" ] || fail "Publisher is \"$(entry Publisher)\", not $HT_PUBLISHER"
kib=$(cd "$installed" && find . -type f ! -name uninstall.exe -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
[ "$(($(entry EstimatedSize)))" -eq "$kib" ] || fail "EstimatedSize is $(entry EstimatedSize), not $kib KiB"
# The licences beside the tool: its own, and a notice naming each DLL.
grep -q '^MIT License' "$installed/LICENSE.txt" || fail "no MIT licence beside the tool"
notices=$installed/THIRD-PARTY-NOTICES.txt
[ -f "$notices" ] || fail "no THIRD-PARTY-NOTICES.txt beside the tool"
for dll in $(cd "$installed" && find . -iname '*.dll' | sed 's|^\./||; s|/|\\|g'); do
    grep -qF "$dll" "$notices" || fail "THIRD-PARTY-NOTICES.txt does not name $dll"
done
for text in 'LGPL-3.0.txt:GNU LESSER GENERAL PUBLIC LICENSE' 'GPL-3.0.txt:GNU GENERAL PUBLIC LICENSE' \
    'GCC-exception-3.1.txt:GCC RUNTIME LIBRARY EXCEPTION' 'qt6-base-copyright.txt:Upstream-Name: qtbase' \
    'mingw-w64-copyright.txt:Upstream-Name: mingw-w64'; do
    grep -q "${text#*:}" "$installed/licenses/${text%%:*}" || fail "licenses\\${text%%:*} is not ${text#*:}"
done
# The version resources Explorer's Details tab shows, of the programs, the
# installer and the uninstaller; and the installer's and the uninstaller's
# manifest, DPI-aware so that Windows does not scale them up blurred.
"$py" - "$HT_VERSION" "$HT_PUBLISHER" "$setup" "$installed"/*.exe <<'PY' || fail "version resources"
import os, re, sys
import pefile
version, publisher = sys.argv[1:3]
for exe in sys.argv[3:]:
    name = os.path.basename(exe)
    pe = pefile.PE(exe)
    strings = {}
    for info in getattr(pe, 'FileInfo', [[]])[0]:
        if info.Key == b'StringFileInfo':
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    want = {'FileVersion': version, 'ProductVersion': version, 'CompanyName': publisher,
            'ProductName': 'HT7250 Sensor Tool'}
    if name in ('ht7250-tool.exe', 'ht7250.exe'):
        want['OriginalFilename'] = name
    for key, value in want.items():
        if strings.get(key) != value:
            sys.exit('%s: %s is %r, not %r' % (name, key, strings.get(key), value))
    for key in ('FileDescription', 'LegalCopyright'):
        if not strings.get(key):
            sys.exit('%s: no %s' % (name, key))
    if not strings['LegalCopyright'].startswith('Copyright ') or publisher not in strings['LegalCopyright']:
        sys.exit('%s: LegalCopyright is %r' % (name, strings['LegalCopyright']))
    fixed = pe.VS_FIXEDFILEINFO[0]
    numbers = '%d.%d.%d.%d' % (fixed.FileVersionMS >> 16, fixed.FileVersionMS & 0xffff,
                               fixed.FileVersionLS >> 16, fixed.FileVersionLS & 0xffff)
    if numbers != version + '.0':
        sys.exit('%s: the file version number is %s, not %s.0' % (name, numbers, version))
    if name in ('ht7250-tool.exe', 'ht7250.exe'):
        continue
    manifests = [entry for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries if entry.id == 24]
    if not manifests:
        sys.exit('%s: no manifest' % name)
    data = manifests[0].directory.entries[0].directory.entries[0].data.struct
    manifest = pe.get_data(data.OffsetToData, data.Size).decode()
    if not re.search(r'<dpiAware[^>]*>\s*true\s*</dpiAware>', manifest):
        sys.exit('%s: the manifest is not DPI-aware: %s' % (name, manifest))
PY
[ -f "$installed/ht7250.exe" ] || fail "no ht7250.exe, the companion, beside the tool"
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
xpm=$(dirname "$form")/../ui/images/ht7250-tool.xpm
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
    python3 "$(dirname "$form")/../scripts/form_geometry.py" "$form" "$1"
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

# Every installed file marked first, so a later install shows what it
# replaced: a line appended (a program loads with data after its image), and
# for the uninstaller, which checks its own data, an old time instead.
(cd "$installed" && find . -type f ! -name uninstall.exe) | while read -r f; do
    printf '\nmarked by installed_harness\n' >>"$installed/$f"
done
touch -d 2001-01-01 "$installed/uninstall.exe"
snapshot() { # file: each installed file's hash, and the uninstaller's time
    (cd "$installed" && find . -type f -exec sha256sum {} + | sort -k2 && stat -c '%Y %n' uninstall.exe) >"$1"
}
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
say "the installed tool read and wrote through COM1; screenshots in $work"

# 4. Over the running tool an install and an uninstall change nothing, and
# say why in their exit code. The uninstaller with _?= runs in place, so
# its exit code is its own.
snapshot "$dir/before"
unchanged() { # what
    snapshot "$dir/after"
    diff -u "$dir/before" "$dir/after" >&2 || fail "$1 changed the files above"
}
status=0
wine "$(winpath "$setup")" /S || status=$?
[ $status -eq 3 ] || fail "a silent install over the running tool exited with $status, not 3"
unchanged "a silent install over the running tool"
status=0
registered QuietUninstallString || status=$?
[ $status -eq 3 ] || fail "the registered quiet uninstall while the tool runs exited with $status, not 3"
unchanged "a silent uninstall while the tool runs"
[ -f "$link" ] && [ -n "$(entry UninstallString)" ] ||
    fail "a silent uninstall while the tool runs took the shortcut or the entry away"
say "with the tool running, the install and the uninstall exited with 3 and changed nothing"
# Closed as from its title bar (taskkill without /f sends WM_CLOSE); its
# DLLs are free to go only once it has ended.
wine taskkill /im ht7250-tool.exe >/dev/null 2>&1
for _ in $(seq 100); do kill -0 "$tool" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$tool" 2>/dev/null || fail "the installed tool did not end when its window was closed"

# The two Start-menu shortcuts, opened as the Start menu opens them: the one
# starts the window in Chinese, the other in English.
for lang in zh en; do
    if [ $lang = zh ]; then
        lnk=$link want='HT7250K 温湿度传感器工具软件V14.11.13'
    else
        lnk=$en_link want='HT7250K Temperature and Humidity Sensor Tool V14.11.13'
    fi
    wine "$(winpath "$probe")" start "$(winpath "$lnk")" || fail "the shortcut $(basename "$lnk") did not open"
    win=
    for _ in $(seq 150); do
        win=$(xdotool search --onlyvisible --name 'HT7250K' 2>/dev/null | head -n1) && [ -n "$win" ] && break
        sleep 0.2
    done
    [ -n "$win" ] || fail "the shortcut $(basename "$lnk") showed no window"
    title=$(xdotool getwindowname "$win")
    [ "$title" = "$want" ] || fail "the shortcut $(basename "$lnk") started \"$title\", not \"$want\""
    shot_until red "$work/shortcut-$lang.png" || fail "the window of $(basename "$lnk") did not paint (see $work/shortcut-$lang.png)"
    wine taskkill /im ht7250-tool.exe >/dev/null 2>&1
    for _ in $(seq 100); do runs ht7250-tool.exe || break; sleep 0.1; done
    ! runs ht7250-tool.exe || fail "the window of $(basename "$lnk") did not end when closed"
    say "the shortcut \"$(basename "$lnk" .lnk)\" started \"$title\""
done

# The installed companion, with the package's DLLs: find, set and read
# through COM1 as a technician runs them from the install folder.
companion() { # args (ASCII, no quotes): its output, its exit code as Windows gives it
    local status=0 out
    out=$(win_status "$dir" "\"$win_installed\\ht7250.exe\" $*" 2>&1) || status=$?
    printf '%s\n' "$out" | tr -d '\r'
    return $status
}
out=$(companion find --port COM1) || fail "the installed ht7250 find exited with $?: $out"
grep -q '^COM1, 9600 baud, station 1: ' <<<"$out" || fail "the installed ht7250 find found no sensor: $out"
out=$(companion set --port COM1 hum-offset -0.25) || fail "the installed ht7250 set exited with $?: $out"
grep -q 'read back from station 1: -0.25' <<<"$out" || fail "the installed ht7250 set read back no -0.25: $out"
out=$(companion read --port COM1 --json) || fail "the installed ht7250 read exited with $?: $out"
grep -q '"hum_offset":-0.25' <<<"$out" || fail "the installed ht7250 read shows no -0.25: $out"
status=0
out=$(companion set --port COM1 hum-offset 12) || status=$?
[ $status -eq 2 ] || fail "the installed ht7250 set of 12 exited with $status, not 2: $out"
say "the installed ht7250.exe found, set and read the sensor through COM1"

# The companion holds its mark too: ht7250 watch reads until it is stopped.
wine "$win_installed\\ht7250.exe" watch --port COM1 --interval 200 >"$dir/watch.out" 2>&1 &
watch=$!
pids+=($watch)
for _ in $(seq 100); do [ -s "$dir/watch.out" ] && break; sleep 0.1; done
kill -0 "$watch" 2>/dev/null || fail "ht7250 watch ended: $(cat "$dir/watch.out")"
status=0
wine "$(winpath "$setup")" /S || status=$?
[ $status -eq 3 ] || fail "a silent install while ht7250 runs exited with $status, not 3"
unchanged "a silent install while ht7250 runs"
wine taskkill /f /im ht7250.exe >/dev/null 2>&1
for _ in $(seq 100); do kill -0 "$watch" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$watch" 2>/dev/null || fail "ht7250 watch did not end when stopped"

# With both closed the install goes through, and each file is the package's.
wine "$(winpath "$setup")" /S || fail "with the tool closed, the install exited with $?"
mkdir "$dir/zip"
(cd "$dir/zip" && cmake -E tar xf "$zip")
packaged=$(echo "$dir"/zip/*)
# Whether a folder holds the package whole: the zip's files, each as the
# zip has it, and the uninstaller.
whole() { # folder
    (cd "$1" && find . -type f | sed 's|^\./||' | sort) | diff -u "$dir/expected" - >&2 || return 1
    (cd "$packaged" && find . -type f) | while read -r f; do
        cmp -s "$packaged/$f" "$1/$f" || { say "$f differs from the zip's"; return 1; }
    done
}
whole "$installed" || fail "the install over the closed tool did not replace every file"
[ "$(stat -c %Y "$installed/uninstall.exe")" -gt "$(date -d 2001-01-02 +%s)" ] ||
    fail "the install over the closed tool did not replace uninstall.exe"
say "with the tool and the companion closed, the install replaced every file"

# 5. The uninstall leaves the user's own file, and so its folder; all the
# rest is gone when it returns.
printf 'my notes\r\n' >"$installed/notes.txt"
uninstall
left=$(cd "$installed" && find . -mindepth 1 | sed 's|^\./||')
[ "$left" = notes.txt ] || fail "left after uninstalling, beside the user's notes.txt: $(echo "$left" | grep -v '^notes.txt$')"
[ ! -e "$link" ] && [ ! -e "$en_link" ] || fail "a shortcut is left after uninstalling"
say "uninstalled; the user's notes.txt and its folder stay"
# A quoted /D= is refused, rather than ignored for the default folder.
status=0
run_bat "$(winpath "$setup") /S \"/D=C:\\Quoted Folder\"" || status=$?
[ $status -eq 2 ] || fail "an install with a quoted /D= exited with $status, not 2"
[ ! -e "$prefix/drive_c/Quoted Folder" ] && [ "$(cd "$installed" && ls)" = notes.txt ] &&
    ! wine reg query "$key" >/dev/null 2>&1 || fail "an install with a quoted /D= installed something"

# 6. In Chinese, into a new folder two levels deep: the shortcut and the
# entry take the launcher entry's Chinese name, and the uninstall takes away
# both folders the install made.
zh_dir='C:\Program Files\传感器 工具\HT7250 测试'
zh_made=$prefix/drive_c/Program\ Files/传感器\ 工具
run_line "$(winpath "$setup") /S /LANG=2052 /D=$zh_dir" || fail "the Chinese install exited with $?"
[ -f "$zh_made/HT7250 测试/ht7250-tool.exe" ] || fail "nothing installed in $zh_dir"
zh=$(main_entry 'Name\[zh_CN\]')
zh_link=$(dirname "$link")/$zh.lnk
is_shortcuts "after a Chinese install" "$zh" "$en_name"
# reg query would print the name in the console's code page; an export is UTF-16.
wine reg export "$key" "$(winpath "$dir/entry.reg")" /y >/dev/null 2>&1
iconv -f UTF-16 -t UTF-8 "$dir/entry.reg" | grep -q "\"DisplayName\"=\"$zh\"" ||
    fail "the Chinese install's entry is not named $zh"
uninstall
[ ! -e "$zh_made" ] || fail "left after uninstalling from $zh_dir: $(cd "$zh_made" && find .)"
[ -d "$prefix/drive_c/Program Files" ] || fail "the uninstall took C:\\Program Files away"
[ ! -e "$zh_link" ] && [ ! -e "$en_link" ] || fail "a shortcut of the Chinese install is left after uninstalling"
say "installed into and uninstalled from $zh_dir in Chinese: shortcut \"$zh\""

# 7. Reinstalled in the other language, into the same folder: the first
# language's shortcut goes with it. The folders are ASCII, for run_bat, with
# spaces, which /D= and _?= take unquoted.
a_dir='C:\HT7250 A'
a=$prefix/drive_c/HT7250\ A
b_dir='C:\Tools\HT7250 B'
b=$prefix/drive_c/Tools/HT7250\ B
run_bat "$(winpath "$setup") /S /LANG=1033 /D=$a_dir" || fail "the English install into $a_dir exited with $?"
is_shortcuts "after an English install" "$name" "$en_name"
run_bat "$(winpath "$setup") /S /LANG=2052 /D=$a_dir" || fail "the Chinese reinstall into $a_dir exited with $?"
is_shortcuts "after a Chinese reinstall over the English one" "$zh" "$en_name"
say "reinstalled in Chinese over English in $a_dir: the shortcuts \"$zh\" and \"$en_name\" alone"

# An uninstaller that fails (here a program that exits with 125 in its
# place) stops the install into another folder: exit code 2, nothing there,
# the first install still listed.
cp "$a/uninstall.exe" "$dir/uninstall.exe"
cp "$probe" "$a/uninstall.exe"
status=0
run_bat "$(winpath "$setup") /S /LANG=1033 /D=$b_dir" || status=$?
[ $status -eq 2 ] || fail "an install into $b_dir while $a_dir would not uninstall exited with $status, not 2"
[ ! -e "$prefix/drive_c/Tools" ] || fail "an install into $b_dir while $a_dir would not uninstall made $b_dir"
[ "$(entry InstallLocation)" = "$a_dir" ] ||
    fail "an install into $b_dir while $a_dir would not uninstall left the entry naming \"$(entry InstallLocation)\""
cp "$dir/uninstall.exe" "$a/uninstall.exe"
say "an earlier install whose uninstaller fails stops the install into another folder with exit code 2"

# Into a second folder: the first install goes first, through its own
# uninstaller, with its shortcut; one install is listed, the second, whole.
cp -a "$a" "$dir/leftover"
run_bat "$(winpath "$setup") /S /LANG=1033 /D=$b_dir" || fail "the install into $b_dir exited with $?"
[ ! -e "$a" ] || fail "the install into $b_dir left $a_dir: $(cd "$a" && find .)"
[ "$(entry InstallLocation)" = "$b_dir" ] || fail "after the install into $b_dir the entry names \"$(entry InstallLocation)\""
is_shortcuts "after the install into $b_dir" "$name" "$en_name"
whole "$b" || fail "the install into $b_dir is not the package whole"
# The first folder's uninstaller, left behind (a copy of the folder put
# back, say), run at the end as its registration ran it: it takes its own
# folder away, and leaves the second install listed, its shortcut and its
# files.
cp -a "$dir/leftover" "$a"
status=0
run_bat "\"$a_dir\\uninstall.exe\" /S _?=$a_dir" || status=$?
[ $status -eq 0 ] || fail "the leftover uninstaller of $a_dir exited with $status"
[ ! -e "$a" ] || fail "the leftover uninstaller of $a_dir left: $(cd "$a" && find .)"
[ "$(entry InstallLocation)" = "$b_dir" ] ||
    fail "after the leftover uninstaller of $a_dir the entry names \"$(entry InstallLocation)\""
[ "$(entry QuietUninstallString)" = "\"$b_dir\\uninstall.exe\" /S _?=$b_dir" ] ||
    fail "after the leftover uninstaller of $a_dir the entry runs $(entry QuietUninstallString)"
is_shortcuts "after the leftover uninstaller of $a_dir" "$name" "$en_name"
whole "$b" || fail "after the leftover uninstaller of $a_dir the install in $b_dir is not whole"
say "installed into $b_dir after $a_dir: $a_dir went first; its leftover uninstaller left $b_dir listed and whole"
uninstall
[ ! -e "$prefix/drive_c/Tools" ] || fail "left after uninstalling from $b_dir: $(cd "$prefix/drive_c/Tools" && find .)"
is_shortcuts "after the last uninstall"
