#!/usr/bin/env bash
# ht7250.exe under Wine as a lab runs it on Windows: check at three salt
# points through COM1, behind which ht7250-sim plays the sensor in each
# chamber in turn, then the certificate of that record, read back on this
# machine with poppler-utils as tst_certificate reads the Linux one.
#
#   win_calibration.sh SIM WINE_PREFIX -- RUNNER... CLI
#
# SIM is the host's ht7250-sim, WINE_PREFIX a prefix for this test alone
# (pointing COM1 anew restarts its wineserver), RUNNER wine-run.sh with its
# arguments as CTest gives it, CLI the ht7250.exe to test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/windows/lib.sh"
[ $# -ge 4 ] && [ "$3" = -- ] || { echo "usage: $0 SIM WINE_PREFIX -- RUNNER... CLI" >&2; exit 2; }
sim=$1
prefix=$2
shift 3
split_runner "$@"
cli=${run[-1]}

dir=$(mktemp -d "${TMPDIR:-/tmp}/ht7250-wincal.XXXXXX")
sim_pid=
stop_sim() { [ -n "$sim_pid" ] && { kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null || true; }; sim_pid=; }
cleanup() {
    stop_sim
    WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true
    rm -rf "$dir"
}
trap cleanup EXIT

fails=0 passes=0
pass() { echo "PASS   : $1"; passes=$((passes + 1)); }
fail() { echo "FAIL!  : $1"; [ -n "${2:-}" ] && echo "$2" | sed 's/^/    /'; fails=$((fails + 1)); }
finish() { echo "Totals: $passes passed, $fails failed"; [ $fails -eq 0 ]; exit; }

# The sensor in the chamber: its humidity as measured.
start_sim() { # HUMIDITY
    "$sim" --link "$dir/sensor" --humidity "$1" >"$dir/sensor.out" 2>"$dir/sensor.err" &
    sim_pid=$!
    for _ in $(seq 100); do grep -q '^ready' "$dir/sensor.out" 2>/dev/null && return; sleep 0.1; done
    echo "harness: the sensor did not come up: $(cat "$dir/sensor.err")" >&2
    exit 1
}

# The lab's profile, as a Windows user keeps it.
cat >"$dir/lab.ini" <<'INI'
[lab]
name = Calibration lab 3
address = "Building 2, Room 114"

[reference]
id = REF-07
serial = 4471-22
certificate = CAL-2026-0193
due = 2099-06-30
temp_uncertainty = 0.10
hum_uncertainty = 1.0

[decision]
rule = simple
temp_tolerance = 0.3
hum_tolerance = 3
INI

reg_runner=(env HT_WINE_PREFIX="$prefix" "${runner[@]}")
start_sim 11.50
map_com_ports "$dir" "$prefix" COM1="$dir/sensor"
# The operator's name reaches the program whole in a UTF-8 locale.
wine_cli() { LC_ALL=C.UTF-8 HT_WINE_PREFIX=$prefix "${runner[@]}" "$cli" "$@"; }

record=$(winpath "$dir/SN-0042.jsonl")
first=1
for point in 11.50:11.30 33.20:33.00 75.90:75.30; do
    measured=${point%%:*} reference=${point#*:}
    [ $first -eq 1 ] || { stop_sim; start_sim "$measured"; }
    first=0
    if out=$(wine_cli check --port COM1 --hum-ref "$reference" --window 1 --lab "$(winpath "$dir/lab.ini")" \
        --record "$record" --sensor-id SN-0042 --operator "王芳" 2>&1); then
        pass "check at $reference %Rh through COM1"
    else
        fail "check at $reference %Rh through COM1" "$out"
    fi
done
[ "$(wc -l <"$dir/SN-0042.jsonl")" -eq 3 ] && pass "three points in the record" ||
    fail "three points in the record" "$(cat "$dir/SN-0042.jsonl")"

if out=$(wine_cli certificate "$record" --out "$(winpath "$dir/c.pdf")" --number CAL-2027-0002 2>&1); then
    pass "certificate of the record"
else
    fail "certificate of the record" "$out"
    finish
fi
info=$(pdfinfo "$dir/c.pdf")
grep -q '^Pages: *1$' <<<"$info" && grep -q '(A4)' <<<"$info" && pass "one A4 page" || fail "one A4 page" "$info"
fonts=$(pdffonts "$dir/c.pdf")
grep -E 'WenQuanYi|NotoSansCJK|MicrosoftYaHei|SimSun' <<<"$fonts" | grep -q ' yes ' && pass "a CJK font embedded" ||
    fail "a CJK font embedded" "$fonts"
rows=$(pdftotext -layout "$dir/c.pdf" - | tr -s ' ')
for row in "湿度 / Humidity 11.30 %Rh 校准前 / as found 11.500 +0.200 1.001 ±3 合格 / pass" \
    "湿度 / Humidity 33.00 %Rh 校准前 / as found 33.200 +0.200 1.001 ±3 合格 / pass" \
    "湿度 / Humidity 75.30 %Rh 校准前 / as found 75.900 +0.600 1.001 ±3 合格 / pass"; do
    grep -qF "$row" <<<"$rows" && pass "the PDF reads: $row" || fail "the PDF reads: $row" "$rows"
done
text=$(pdftotext "$dir/c.pdf" - | tr -s ' \n' ' ')
for field in "证书编号 / Certificate No.: CAL-2027-0002" "SN-0042, 型号 / model HT7250" "COM1" "校准员 / Operator 王芳" \
    "有效期至 / due 2099-06-30" "第 1 页，共 1 页 / page 1 of 1"; do
    grep -qF "$field" <<<"$text" && pass "the PDF reads: $field" || fail "the PDF reads: $field" "$text"
done
finish
