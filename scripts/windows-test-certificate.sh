#!/usr/bin/env bash
# The test certificate a build signs its Windows programs with when no
# company certificate is given (scripts/sign-windows.sh): a CA of its own
# and a code-signing certificate it issued, made once per build tree into
# build-windows/signing/ (made again when missing or within a day of its
# end) and never committed. The CA's key is thrown away once the
# certificate is issued. Prints the folder:
#   ca.pem        the test CA, which the install check verifies against
#   signing.p12   the certificate, its chain and key
#   password      the random password of signing.p12
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$PWD/build-windows/signing"
if [ -f "$dir/signing.p12" ] && [ -f "$dir/ca.pem" ] && [ -f "$dir/password" ] \
   && openssl x509 -checkend 86400 -noout -in "$dir/signing.pem" >/dev/null 2>&1; then
  echo "$dir"
  exit 0
fi
rm -rf "$dir"
mkdir -p "$dir"
chmod 700 "$dir"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
openssl req -x509 -newkey rsa:3072 -nodes -sha256 -days 30 -keyout "$work/ca.key" -out "$dir/ca.pem" \
  -subj "/O=Brontavia/CN=Brontavia test signing CA (not for release)" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:3072 -nodes -sha256 -keyout "$work/signing.key" -out "$work/signing.csr" \
  -subj "/O=Brontavia/CN=Brontavia (test signing)" 2>/dev/null
printf 'basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n' \
  >"$work/extensions"
openssl x509 -req -sha256 -days 29 -in "$work/signing.csr" -CA "$dir/ca.pem" -CAkey "$work/ca.key" \
  -set_serial "0x$(openssl rand -hex 16)" -extfile "$work/extensions" -out "$dir/signing.pem" 2>/dev/null
openssl rand -hex 24 | tr -d "\n" >"$dir/password"
openssl pkcs12 -export -inkey "$work/signing.key" -in "$dir/signing.pem" -certfile "$dir/ca.pem" \
  -name "Brontavia test signing" -passout "file:$dir/password" -out "$dir/signing.p12"
chmod 600 "$dir"/*
echo "$dir"
