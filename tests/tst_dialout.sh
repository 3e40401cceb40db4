#!/usr/bin/env bash
# The start script's permission advice, run as a user outside dialout
# (nobody) against stand-in device files with the modes udev gives.
set -u
script=$1
[ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root to act as another user"; exit 0; }
getent group dialout >/dev/null || { echo "SKIP: no dialout group"; exit 0; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
cp "$script" "$dir/check"
fails=0 passes=0

# case owner:group mode expect-exit must-say must-not-say
check() {
    local name=$1 owner=$2 mode=$3 want=$4 say=$5 never=$6 dev=$dir/ttyUSB0 out rc
    rm -f "$dev"
    if [ "$owner" != absent ]; then
        : >"$dev"
        chown "$owner" "$dev" && chmod "$mode" "$dev"
    fi
    out=$(setpriv --reuid=nobody --regid=nogroup --clear-groups bash "$dir/check" "$dev" 2>&1)
    rc=$?
    local ok=1
    [ "$rc" -eq "$want" ] || ok=0
    [ -z "$say" ] && [ -n "$out" ] && ok=0
    [ -n "$say" ] && ! grep -qF -- "$say" <<<"$out" && ok=0
    [ -n "$never" ] && grep -qF -- "$never" <<<"$out" && ok=0
    if [ $ok -eq 1 ]; then
        echo "PASS   : $name"; passes=$((passes + 1))
    else
        echo "FAIL!  : $name (exit $rc)"; echo "$out" | sed 's/^/    /'
        fails=$((fails + 1))
    fi
}

check "dialout device: says the usermod line" root:dialout 660 1 'sudo usermod -aG dialout $USER' ''
check "dialout device: says to log in again" root:dialout 660 1 'log out and in again' ''
check "open to all: silent" root:dialout 666 0 '' ''
check "no such device: silent" absent - 0 '' ''
check "root-only device: no group to join" root:root 600 1 'administrator' 'usermod'

echo "Totals: $passes passed, $fails failed"
[ $fails -eq 0 ]
