#!/usr/bin/env bash
# The package signed as whoever publishes it signs it, here with a throwaway
# certificate made for the run:
#
#   signed_harness.sh UNSIGNED_SETUP WORK WINE_RUN -- PACKAGE_COMMAND...
#
# UNSIGNED_SETUP is the build's installer, made without a certificate;
# PACKAGE_COMMAND makes the package (HT_PACKAGE_DIR says where to).
#
# 1. The build's installer carries no signature.
# 2. Made with a certificate and its key (PEM), the installer, both programs
#    and the uninstaller the installer writes carry signatures that
#    osslsigncode verifies against that certificate, and the signed
#    installer still installs under Wine (NSIS checks its own data).
# 3. Made with a PKCS#12 file whose password is in a file: the installer and
#    the programs are signed the same way.
# 4. A certificate without its key stops the packaging, and says why.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
[ $# -ge 5 ] && [ "$4" = -- ] || { echo "usage: $0 UNSIGNED_SETUP WORK WINE_RUN -- PACKAGE_COMMAND..." >&2; exit 2; }
unsigned=$1 work=$2 wine_run=$3
shift 4
say() { echo "signed_harness: $*" >&2; }
fail() { say "FAIL: $*"; exit 1; }
prefix=$work/prefix
cleanup() { WINEPREFIX=$prefix "$wineserver" -k >/dev/null 2>&1 || true; }
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"
subject="HT7250 throwaway test signer"

# Verified against the certificate made here, and signed by it.
verified() { # file
    local out
    out=$(osslsigncode verify -CAfile "$work/cert.pem" -in "$1" 2>&1) || { printf '%s\n' "$out" >&2; return 1; }
    grep -q '^Signature verification: ok' <<<"$out" && grep -q "Subject: /CN=$subject" <<<"$out" ||
        { printf '%s\n' "$out" >&2; return 1; }
}
package() { # dir, then the signing variables as NAME=VALUE
    local dir=$1
    shift
    env "$@" HT_PACKAGE_DIR="$dir" "${command[@]}" >"$dir.log" 2>&1
}
command=("$@")

# 1.
! osslsigncode verify -in "$unsigned" >"$work/unsigned.log" 2>&1 ||
    fail "the build's installer, made without a certificate, is signed"
grep -q 'No signature found' "$work/unsigned.log" || fail "osslsigncode on the unsigned installer: $(cat "$work/unsigned.log")"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=$subject" \
    -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
    -keyout "$work/key.pem" -out "$work/cert.pem" 2>"$work/openssl.log" || fail "openssl: $(cat "$work/openssl.log")"

# 2.
package "$work/pem" HT7250_SIGN_CERT="$work/cert.pem" HT7250_SIGN_KEY="$work/key.pem" ||
    fail "packaging with a certificate and key failed: $(tail -n 20 "$work/pem.log")"
setup=$(echo "$work"/pem/*-setup.exe)
stage=$(echo "$work"/pem/package/*/)
for exe in "$setup" "$stage/ht7250-tool.exe" "$stage/ht7250.exe"; do
    verified "$exe" || fail "$(basename "$exe") is not signed by the certificate"
done
HT_WINE_PREFIX=$prefix "$wine_run" "$prefix" -- "$(winpath "$setup")" /S /D=C:\\HT7250 ||
    fail "the signed installer exited with $?"
installed=$prefix/drive_c/HT7250
for exe in uninstall.exe ht7250-tool.exe ht7250.exe; do
    [ -f "$installed/$exe" ] || fail "the signed installer installed no $exe"
    verified "$installed/$exe" || fail "the installed $exe is not signed by the certificate"
done
say "with a certificate and key: the installer, the programs and the uninstaller are signed; the installer installs"

# 3.
printf 'throwaway password\n' >"$work/password"
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -passout "file:$work/password" \
    -out "$work/signer.p12" 2>>"$work/openssl.log" || fail "openssl pkcs12: $(cat "$work/openssl.log")"
package "$work/p12" HT7250_SIGN_PKCS12="$work/signer.p12" HT7250_SIGN_PASSWORD_FILE="$work/password" ||
    fail "packaging with a PKCS#12 file failed: $(tail -n 20 "$work/p12.log")"
stage=$(echo "$work"/p12/package/*/)
for exe in "$work"/p12/*-setup.exe "$stage/ht7250-tool.exe" "$stage/ht7250.exe"; do
    verified "$exe" || fail "$(basename "$exe") is not signed by the PKCS#12 file's certificate"
done
say "with a PKCS#12 file and its password: the installer and the programs are signed"

# 4.
! package "$work/half" HT7250_SIGN_CERT="$work/cert.pem" || fail "packaging with a certificate but no key went through"
grep -q 'HT7250_SIGN_CERT and HT7250_SIGN_KEY go together' "$work/half.log" ||
    fail "packaging with a certificate but no key said: $(tail -n 5 "$work/half.log")"
! ls "$work"/half/*-setup.exe >/dev/null 2>&1 || fail "packaging with a certificate but no key made an installer"
say "a certificate without its key stops the packaging"
