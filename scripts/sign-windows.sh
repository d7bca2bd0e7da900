#!/usr/bin/env bash
# Signs Windows programs in place with Authenticode (osslsigncode, SHA-256):
#   sign-windows.sh FILE...
#   sign-windows.sh --test FILE...   always with the test certificate (for
#                                    the test suites' stand-in programs,
#                                    which the company's certificate must
#                                    never sign)
# With the company's certificate where the build settings give one:
#   BRONTAVIA_SIGNING_CERT      its PKCS#12 file (certificate, chain, key)
#   BRONTAVIA_SIGNING_PASSWORD  that file's password
#   BRONTAVIA_SIGNING_TIMESTAMP an RFC 3161 time-stamping server's URL, so
#                               that the signature outlives the certificate
# Otherwise with a test certificate this build tree makes for itself
# (scripts/windows-test-certificate.sh: build-windows/signing/), which
# scripts/windows-install-check.sh verifies against the test CA. Neither
# certificate nor password is ever in the repository. The password reaches
# osslsigncode through a file only this user can read, never its command
# line.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
test_only=""
[ "${1:-}" = "--test" ] && { test_only=1; shift; }
[ $# -gt 0 ] || { echo "usage: sign-windows.sh [--test] FILE..." >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
if [ -n "${BRONTAVIA_SIGNING_CERT:-}" ] && [ -z "$test_only" ]; then
  [ -f "$BRONTAVIA_SIGNING_CERT" ] || { echo "no signing certificate at $BRONTAVIA_SIGNING_CERT" >&2; exit 1; }
  [ -n "${BRONTAVIA_SIGNING_PASSWORD+set}" ] || { echo "BRONTAVIA_SIGNING_PASSWORD is not set" >&2; exit 1; }
  pkcs12="$BRONTAVIA_SIGNING_CERT"
  printf '%s' "$BRONTAVIA_SIGNING_PASSWORD" >"$work/password"
else
  signing="$("$here/windows-test-certificate.sh")"
  pkcs12="$signing/signing.p12"
  cp "$signing/password" "$work/password"
fi
timestamp=()
[ -n "${BRONTAVIA_SIGNING_TIMESTAMP:-}" ] && [ -z "$test_only" ] && timestamp=(-ts "$BRONTAVIA_SIGNING_TIMESTAMP")
for file in "$@"; do
  osslsigncode sign -pkcs12 "$pkcs12" -readpass "$work/password" -h sha256 \
    -n "Brontavia VPN" -i "https://brontavia.org/" "${timestamp[@]}" \
    -in "$file" -out "$work/signed" >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
  # In place, keeping the file's mode.
  cat "$work/signed" >"$file"
  rm -f "$work/signed"
done
