#!/usr/bin/env bash
# The Windows tunnel service under Wine's service control manager, laid out
# as the installer lays it out: an install folder in Program Files with
# brontavia-service.exe and the DLLs it loads, the service registered from
# there as BrontaviaTunnel (by its own /install, as the installer does), and
# a stand-in wireguard.exe and wg.exe where WireGuard for Windows installs.
# Before the suite: a Data folder somebody made first is set aside, and a
# folder others may write is refused. WireGuard's programs (the stand-in is
# signed with the build's test certificate) are judged as the service judges
# them before it runs one: refused unsigned, altered, or from a folder others
# may write (Wine trusts any issuer, and /verify says so).
# Then tst_tunnel_service runs from
# inside the install folder (as the window would) and from the build folder,
# and once more with the service stopped and the suite serving a pipe of the
# service's name itself (an impostor the window must not talk to). The
# prefix is the caller's (scripts/test-windows.sh).
#   tunnel_service_check.sh SERVICE.exe SUITE.exe FAKE_WIREGUARD.exe
set -euo pipefail
service="$1" suite="$2" fake="$3"
here="$(cd "$(dirname "$0")" && pwd)"
sdk="${BRONTAVIA_WINDOWS_SDK:-/opt/brontavia-win-sdk}"
export WINEDEBUG="${WINEDEBUG:--all}"
drive="$WINEPREFIX/drive_c"
folder_name="Brontavia Service Check"
folder="$drive/Program Files/$folder_name"
wireguard="$drive/Program Files/WireGuard"

windows_service="C:\\Program Files\\$folder_name\\brontavia-service.exe"
remove() {
  [ -f "$folder/brontavia-service.exe" ] && wine "$windows_service" /uninstall >/dev/null 2>&1
  rm -rf "$folder" "$wireguard"
}
fail() { echo "service check: $*" >&2; exit 1; }
service_state() {
  for _ in $(seq 100); do
    wine sc query BrontaviaTunnel 2>/dev/null | grep -q "$1" && return 0
    sleep 0.2
  done
  return 1
}
remove
[ -n "${BRONTAVIA_KEEP_LAYOUT:-}" ] || trap remove EXIT
mkdir -p "$folder" "$wireguard"
cp "$service" "$suite" "$folder/"
for dll in Qt6Core libstdc++-6 libgcc_s_seh-1 libwinpthread-1; do
  cp "$sdk/bin/$dll.dll" "$folder/"
done
cp "$fake" "$wireguard/wireguard.exe"
cp "$fake" "$wireguard/wg.exe"

echo "== a folder others may write is refused =="
# Wine keeps an access list as the file's mode: "others may write" is an
# entry that lets Everyone add files.
chmod o+w "$folder"
if wine "$windows_service" /install 2>"$WINEPREFIX/refused.txt"; then fail "/install ran from a folder others may write"; fi
grep -q "refused to register BrontaviaTunnel: .* may be changed by S-1-1-0" "$WINEPREFIX/refused.txt" \
  || fail "/install did not say why: $(cat "$WINEPREFIX/refused.txt")"
chmod o-w "$folder"
cat "$WINEPREFIX/refused.txt"

echo "== a Data folder somebody made first is set aside =="
mkdir -p "$folder/Data"
echo planted >"$folder/Data/version.dll"
echo raised >"$folder/Data/COM1.raised"
wine "$windows_service" /install
service_state RUNNING || fail "BrontaviaTunnel did not start"
aside="$(find "$folder" -maxdepth 1 -name 'Data.aside-*' | head -1)"
[ -n "$aside" ] && [ -f "$aside/version.dll" ] && [ -f "$aside/COM1.raised" ] || fail "the planted folder was not set aside"
[ ! -e "$folder/Data/version.dll" ] && [ ! -e "$folder/Data/COM1.raised" ] || fail "the planted files are still in Data"
grep -q "renamed .*Data aside to .*: it holds" "$folder/Data/service.log" || fail "the log does not say why: $(cat "$folder/Data/service.log")"
rm -rf "$aside"
grep -o "renamed .*" "$folder/Data/service.log"
wine "$windows_service" /verify

echo "== it starts after the filtering engine =="
# The Base Filtering Engine and the network store interface, whichever
# /install made it (new here, changed at an upgrade below).
depends_on() {
  wine reg query 'HKLM\System\CurrentControlSet\Services\BrontaviaTunnel' /v DependOnService 2>/dev/null \
    | tr -d '\r' | grep DependOnService
}
depends_on | grep -q 'BFE\\0nsi' || fail "BrontaviaTunnel does not depend on BFE and nsi: $(depends_on)"
depends_on

echo "== a service whose folder others may write will not start =="
wine sc stop BrontaviaTunnel >/dev/null
service_state STOPPED || fail "BrontaviaTunnel did not stop"
chmod o+w "$folder"
wine sc start BrontaviaTunnel >/dev/null 2>&1 || true
sleep 2
service_state STOPPED || fail "BrontaviaTunnel started from a folder others may write"
wine sc query BrontaviaTunnel | grep -q RUNNING && fail "BrontaviaTunnel runs from a folder others may write"
chmod o-w "$folder"
wine sc start BrontaviaTunnel >/dev/null
service_state RUNNING || fail "BrontaviaTunnel did not start again"
echo "refused while others may write its folder; runs again once they may not"

echo "== an upgrade takes down the tunnel an earlier version raised =="
# Earlier versions kept their record elsewhere: a tunnel of our name that
# Data holds no record of is theirs.
printf '[Interface]\nPrivateKey = yAnz5TF+lXXJte14tji3zlMNq+hd2rYUIgJBgB3fBmk=\n' >"$WINEPREFIX/drive_c/Brontavia.conf"
wine "$wireguard/wireguard.exe" /installtunnelservice 'C:\Brontavia.conf'
wine sc query 'WireGuardTunnel$Brontavia' | grep -q RUNNING || fail "the earlier tunnel did not start"
wine "$windows_service" /install
service_state RUNNING || fail "BrontaviaTunnel did not start after the upgrade"
! wine sc query 'WireGuardTunnel$Brontavia' >/dev/null 2>&1 || fail "the earlier version's tunnel is still there"
grep -q "took down the tunnel an earlier version raised" "$folder/Data/service.log" || fail "the log does not say so"
echo "taken down, and the log says so"
depends_on | grep -q 'BFE\\0nsi' || fail "the upgrade lost the dependencies: $(depends_on)"

echo "== WireGuard's programs, as the service checks them before it runs one =="
# The stand-in is signed with the build's test certificate. Wine's
# WinVerifyTrust finds a missing or altered signature but trusts any issuer:
# /verify says that who signed was not checked.
wine "$windows_service" /verify >"$WINEPREFIX/verify.txt"
for program in wireguard.exe wg.exe; do
  grep -q "WireGuard\\\\$program: in a folder only administrators can change, and its signature verifies; Wine cannot tell who signed" \
    "$WINEPREFIX/verify.txt" || fail "/verify did not judge $program: $(cat "$WINEPREFIX/verify.txt")"
done
grep "WireGuard" "$WINEPREFIX/verify.txt"
# An unsigned wg.exe, then one changed after it was signed.
rm -f "$wireguard/wg.exe"
osslsigncode remove-signature -in "$fake" -out "$wireguard/wg.exe" >/dev/null
if wine "$windows_service" /verify >"$WINEPREFIX/verify.txt"; then fail "/verify passed an unsigned wg.exe"; fi
grep -q "refused: refused to run .*wg.exe: .*wg.exe has no signature (WinVerifyTrust 0x800b0100)" "$WINEPREFIX/verify.txt" \
  || fail "/verify did not refuse the unsigned wg.exe: $(cat "$WINEPREFIX/verify.txt")"
tail -1 "$WINEPREFIX/verify.txt"
cp "$fake" "$wireguard/wg.exe"
printf 'X' | dd of="$wireguard/wg.exe" bs=1 seek=4096 conv=notrunc 2>/dev/null
if wine "$windows_service" /verify >"$WINEPREFIX/verify.txt"; then fail "/verify passed an altered wg.exe"; fi
grep -q "wg.exe was changed after it was signed (WinVerifyTrust 0x80096010)" "$WINEPREFIX/verify.txt" \
  || fail "/verify did not refuse the altered wg.exe: $(cat "$WINEPREFIX/verify.txt")"
tail -1 "$WINEPREFIX/verify.txt"
cp "$fake" "$wireguard/wg.exe"
chmod o+w "$wireguard"
if wine "$windows_service" /verify >"$WINEPREFIX/verify.txt"; then fail "/verify passed a WireGuard folder others may write"; fi
grep -q "refused: refused to run .*wireguard.exe: .* may be changed by S-1-1-0" "$WINEPREFIX/verify.txt" \
  || fail "/verify did not say why: $(cat "$WINEPREFIX/verify.txt")"
tail -1 "$WINEPREFIX/verify.txt"
BRONTAVIA_SERVICE_CHECK=untrusted "$here/run.sh" --qtest "C:\\Program Files\\$folder_name\\$(basename "$suite")"
chmod o-w "$wireguard"

echo "== from inside the install folder =="
BRONTAVIA_SERVICE_CHECK=inside "$here/run.sh" --qtest "C:\\Program Files\\$folder_name\\$(basename "$suite")"
echo "== from outside it =="
BRONTAVIA_SERVICE_CHECK=outside "$here/run.sh" --qtest "$suite"
echo "== an impostor on the service's pipe =="
wine sc stop BrontaviaTunnel >/dev/null
service_state STOPPED || fail "BrontaviaTunnel did not stop"
BRONTAVIA_SERVICE_CHECK=impostor "$here/run.sh" --qtest "C:\\Program Files\\$folder_name\\$(basename "$suite")"
