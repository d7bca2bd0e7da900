#!/usr/bin/env bash
# The Windows tunnel service under Wine's service control manager, laid out
# as the installer lays it out: an install folder in Program Files with
# brontavia-service.exe and the DLLs it loads, the service registered from
# there as BrontaviaTunnel (by its own /install, as the installer does), and
# a stand-in wireguard.exe where WireGuard for Windows installs. Then tst_tunnel_service runs from inside the install
# folder (as the window would) and from the build folder (a program the
# service must refuse), and once more with the service stopped and the
# suite serving a pipe of the service's name itself (an impostor the window
# must not talk to). The prefix is the caller's (scripts/test-windows.sh).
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
remove
[ -n "${BRONTAVIA_KEEP_LAYOUT:-}" ] || trap remove EXIT
mkdir -p "$folder" "$wireguard"
cp "$service" "$suite" "$folder/"
for dll in Qt6Core libstdc++-6 libgcc_s_seh-1 libwinpthread-1; do
  cp "$sdk/bin/$dll.dll" "$folder/"
done
cp "$fake" "$wireguard/wireguard.exe"

wine "$windows_service" /install
for _ in $(seq 50); do
  wine sc query BrontaviaTunnel 2>/dev/null | grep -q RUNNING && break
  sleep 0.2
done
wine sc query BrontaviaTunnel | grep -q RUNNING || { echo "BrontaviaTunnel did not start" >&2; exit 1; }

echo "== from inside the install folder =="
BRONTAVIA_SERVICE_CHECK=inside "$here/run.sh" --qtest "C:\\Program Files\\$folder_name\\$(basename "$suite")"
echo "== from outside it =="
BRONTAVIA_SERVICE_CHECK=outside "$here/run.sh" --qtest "$suite"
echo "== an impostor on the service's pipe =="
wine sc stop BrontaviaTunnel >/dev/null
for _ in $(seq 50); do
  wine sc query BrontaviaTunnel 2>/dev/null | grep -q STOPPED && break
  sleep 0.2
done
BRONTAVIA_SERVICE_CHECK=impostor "$here/run.sh" --qtest "C:\\Program Files\\$folder_name\\$(basename "$suite")"
