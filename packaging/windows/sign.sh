#!/usr/bin/env bash
# Signs Windows programs in place (Authenticode, SHA-256) with osslsigncode,
# by the certificate the environment names; nothing is signed when none is.
#
#   HT7250_SIGN_CERT, HT7250_SIGN_KEY   the certificate (PEM or DER, with the
#                                       chain up to the root after it) and its key
#   HT7250_SIGN_PKCS12                  or both in one PKCS#12 file (.pfx, .p12)
#   HT7250_SIGN_PASSWORD_FILE           the password of the key or the PKCS#12
#                                       file, if it has one (read from a file,
#                                       so that it shows in no process list)
#   HT7250_SIGN_TIMESTAMP               an RFC 3161 time-stamp server, so that
#                                       the signature outlives the certificate
#
#   sign.sh --given    exits 0 when a certificate is given, 1 when none is
#   sign.sh FILE...
set -euo pipefail
fail() { echo "sign: $*" >&2; exit 2; }
cert=${HT7250_SIGN_CERT:-} key=${HT7250_SIGN_KEY:-} pkcs12=${HT7250_SIGN_PKCS12:-}
password=${HT7250_SIGN_PASSWORD_FILE:-} timestamp=${HT7250_SIGN_TIMESTAMP:-}

if [ -n "$pkcs12" ]; then
    [ -z "$cert$key" ] || fail "HT7250_SIGN_PKCS12 and HT7250_SIGN_CERT or HT7250_SIGN_KEY are both set: give one of the two"
    [ -r "$pkcs12" ] || fail "HT7250_SIGN_PKCS12: cannot read $pkcs12"
    with=(-pkcs12 "$pkcs12")
elif [ -n "$cert$key" ]; then
    [ -n "$cert" ] && [ -n "$key" ] || fail "HT7250_SIGN_CERT and HT7250_SIGN_KEY go together"
    [ -r "$cert" ] || fail "HT7250_SIGN_CERT: cannot read $cert"
    [ -r "$key" ] || fail "HT7250_SIGN_KEY: cannot read $key"
    with=(-certs "$cert" -key "$key")
else
    [ -z "$password$timestamp" ] || fail "HT7250_SIGN_PASSWORD_FILE or HT7250_SIGN_TIMESTAMP is set, but no certificate"
    [ "${1:-}" = --given ] && exit 1
    exit 0
fi
[ "${1:-}" = --given ] && exit 0
if [ -n "$password" ]; then
    [ -r "$password" ] || fail "HT7250_SIGN_PASSWORD_FILE: cannot read $password"
    with+=(-readpass "$password")
fi
[ -n "$timestamp" ] && with+=(-ts "$timestamp")
command -v osslsigncode >/dev/null || fail "osslsigncode is not installed (Debian: osslsigncode)"

for file; do
    signed=$file.signed
    rm -f "$signed"
    osslsigncode sign "${with[@]}" -h sha256 -n "HT7250 Sensor Tool" -in "$file" -out "$signed" >"$file.sign.log" 2>&1 ||
        { cat "$file.sign.log" >&2; rm -f "$signed" "$file.sign.log"; fail "could not sign $file"; }
    rm -f "$file.sign.log"
    mv -f "$signed" "$file"
done
