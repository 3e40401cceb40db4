#!/usr/bin/env bash
# Usage: tst_install.sh BUILD_DIR [deb]
# The install tree under a scratch prefix: programs, desktop entry, icons,
# copyright; with "deb", the Debian package CPack makes and lintian's verdict.
set -u
build=$1
source=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fails=0 passes=0
pass() { echo "PASS   : $1"; passes=$((passes + 1)); }
fail() { echo "FAIL!  : $1"; [ -n "${2:-}" ] && echo "$2" | sed 's/^/    /'; fails=$((fails + 1)); }
expect() { # name command...
    local name=$1 out
    shift
    if out=$("$@" 2>&1); then pass "$name"; else fail "$name" "$out"; fi
}
finish() { echo "Totals: $passes passed, $fails failed"; [ $fails -eq 0 ]; exit; }

# Width and height from a PNG's header.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'; }
no_runpath() { ! readelf -d "$1" | grep -E 'RPATH|RUNPATH'; }
entry() { sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1"; } # of the main group
action() { sed -n "/^\[Desktop Action $2\]/,/^\[/s/^$3=//p" "$1"; } # desktop action key
# The Expat paragraph of a Debian copyright file is LICENSE's text from its
# first term on, a line " ." standing for a blank one.
licence_is() { # copyright LICENSE
    diff <(sed -n '/^License: Expat$/,/^[^ ]/s/^ //p' "$1" | sed 's/^\.$//') <(sed -n '/^Permission/,$p' "$2")
}
validates_clean() { local out; out=$(desktop-file-validate "$1" 2>&1) && [ -z "$out" ] || { echo "$out"; false; }; }

if [ "${2:-}" = deb ]; then
    if ! out=$(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" 2>&1); then
        fail "cpack builds the package" "$out"; finish
    fi
    deb=$(ls "$tmp"/ht7250-tool_*.deb)
    expect "lintian finds no error" lintian --fail-on error "$deb"
    depends=$(dpkg-deb -f "$deb" Depends)
    for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libcpp-httplib0.11 libmosquitto1 qt6-qpa-plugins \
        fonts-noto-cjk libc6; do
        expect "depends on $p" grep -qE "(^|, )$p( |,|$)" <<<"$depends"
    done
    dpkg-deb -x "$deb" "$tmp/root"
    root=$tmp/root/usr
    # The publish service is the administrator's to enable, an instance a rig.
    dpkg-deb -e "$deb" "$tmp/control"
    expect "the package enables no service" test ! -e "$tmp/control/postinst" -a ! -e "$tmp/root/etc/systemd"
else
    root=$tmp/usr
    if ! out=$(cmake --install "$build" --prefix "$root" 2>&1); then
        fail "cmake --install" "$out"; finish
    fi
fi

desktop=$root/share/applications/ht7250-tool.desktop
for prog in ht7250-tool ht7250 ht7250-sim; do
    expect "$prog is installed and runnable" test -x "$root/bin/$prog"
    expect "$prog finds its libraries by the system's paths" no_runpath "$root/bin/$prog"
done
expect "ht7250-sim runs from the tree" "$root/bin/ht7250-sim" --help
expect "ht7250 runs from the tree" "$root/bin/ht7250" --version
# The companion is for the console and for scripts: no window toolkit under it.
links_core_only() { ! ldd "$1" | grep -E 'libQt6(Gui|Widgets)'; }
expect "ht7250 links Qt Core and Qt SerialPort only" links_core_only "$root/bin/ht7250"
# The certificate's Qt Gui is in a library of its own, which ht7250 finds
# from its own folder.
certificate=$(find "$root/lib" -name ht7250-certificate.so)
expect "the certificate's library is installed" test -f "$certificate"
expect "the certificate's library finds Qt by the system's paths" no_runpath "$certificate"
expect "ht7250 certificate runs from the tree" "$root/bin/ht7250" certificate --help
publish=$(find "$root/lib" -name ht7250-publish.so)
expect "the publish library is installed" test -f "$publish"
expect "the publish library finds Qt by the system's paths" no_runpath "$publish"
expect "ht7250 publish runs from the tree" "$root/bin/ht7250" publish --help
unit=$root/lib/systemd/system/ht7250-publish@.service
expect "the publish service's template unit is installed" test -f "$unit"
# systemd's own check, on an instance whose program is the tree's.
verifies() {
    local dir out
    dir=$(mktemp -d -p "$tmp")
    sed "s|/usr/bin/ht7250|$root/bin/ht7250|" "$unit" > "$dir/ht7250-publish@rig1.service"
    out=$(systemd-analyze verify --man=no "$dir/ht7250-publish@rig1.service" 2>&1) && [ -z "$out" ] || { echo "$out"; false; }
}
expect "systemd finds nothing wrong with the unit" verifies
expect "the service reads /etc/ht7250/publish-<name>.conf" grep -qx 'EnvironmentFile=/etc/ht7250/publish-%i.conf' "$unit"
no_root_but_dialout() { grep -qx 'DynamicUser=yes' "$1" && grep -qx 'SupplementaryGroups=dialout' "$1" && ! grep -q '^User=' "$1"; }
expect "the service runs as a user of its own, with dialout" no_root_but_dialout "$unit"
expect "the service's example arguments are in the docs" grep -q '^ARGS=--sensor ' "$root/share/doc/ht7250-tool/examples/publish.conf"
# man's own check of the page, as lintian runs it.
man_clean() { local out; out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" 2>&1 >/dev/null) && [ -z "$out" ] || { echo "$out"; false; }; }
expect "ht7250's manual page renders without warnings" man_clean "$root/share/man/man1/ht7250.1.gz"
expect "ht7250-tool's manual page renders without warnings" man_clean "$root/share/man/man1/ht7250-tool.1.gz"
expect "desktop entry validates clean" validates_clean "$desktop"
expect "desktop entry starts the installed program" test -x "$root/bin/$(entry "$desktop" Exec | cut -d' ' -f1)"
expect "desktop entry has an English name" test -n "$(entry "$desktop" Name)"
expect "desktop entry offers the action English" test "$(entry "$desktop" Actions)" = "english;"
expect "its action English is named so" test "$(action "$desktop" english Name)" = English
expect "its action English starts the installed program in English" \
    test "$(action "$desktop" english Exec)" = "$(entry "$desktop" Exec) --lang en"
# \p{Han} needs a UTF-8 locale, and a bare machine may have none set.
expect "desktop entry has a Chinese name" env LC_ALL=C.UTF-8 grep -qP '^Name\[zh_CN\]=.*\p{Han}' "$desktop"
icon=$(entry "$desktop" Icon)
expect "32x32 icon is a 32x32 PNG" test "$(png_size "$root/share/icons/hicolor/32x32/apps/$icon.png")" = 32x32
expect "scalable icon is an SVG" grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/$icon.svg"
expect "copyright is in the package's doc dir" test -s "$root/share/doc/ht7250-tool/copyright"
expect "copyright gives LICENSE's terms as Expat" licence_is "$root/share/doc/ht7250-tool/copyright" "$source/LICENSE"
finish
