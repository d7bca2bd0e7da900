#!/usr/bin/env bash
# Draws the installed Windows client connected through its tunnel service,
# under Wine on a private Xvfb display: a fresh prefix with a stand-in
# wireguard.exe where WireGuard for Windows installs (it installs a real
# Windows service, and no tunnel), a silent install of the package, the demo
# service and agent on loopback (the native Linux build's devserver), then
# the window driven as a user would: consent, login, the power button.
# Writes docs/screenshots/windows-connected-under-wine.png.
# Needs scripts/build.sh, scripts/build-windows.sh and scripts/package-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v xdotool >/dev/null || { SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo; $SUDO apt-get install -y -qq xdotool; }
setup="$(ls build-windows/dist/brontavia-*-windows-x64-setup.exe)"
out="$PWD/docs/screenshots/windows-connected-under-wine.png"
. scripts/wine-desktop.sh
build/tools/devserver/brontavia-devserver --agent 127.0.0.1 >"$work/devserver.log" 2>&1 &
devserver=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" "$devserver" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  [ -n "${window:-}" ] && import -window "$window" "${TMPDIR:-/tmp}/brontavia-connect-failed.png" 2>/dev/null
  echo "connected screenshot: $*" >&2
  exit 1
}

wine_prefix_up
mkdir -p "$WINEPREFIX/drive_c/Program Files/WireGuard"
cp build-windows/tests/fake_wireguard.exe "$WINEPREFIX/drive_c/Program Files/WireGuard/wireguard.exe"
wine "$setup" /S
program_files="$WINEPREFIX/drive_c/Program Files/Brontavia"
(cd "$program_files" && setsid -f wine ./brontavia.exe >/dev/null 2>&1)

window=""
for _ in $(seq 120); do
  # The 480 x 750 one: the tray's hidden windows may carry the title too.
  for candidate in $(xdotool search --name '^Brontavia$' 2>/dev/null || true); do
    xdotool getwindowgeometry "$candidate" 2>/dev/null | grep -q 'Geometry: 480x750' && window=$candidate
  done
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "no window"
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep "${3:-1}"; }
sleep 12                      # the splash, then the consent screen
click 27 645                  # I agree
click 240 707 4               # Continue, then the login screen
click 240 285                 # Email
xdotool type --delay 20 "demo@brontavia.test"
xdotool key Tab
xdotool type --delay 20 "demo-password-2024"
xdotool key Return            # Login, then Home
sleep 8
[ -n "${BRONTAVIA_SHOTS:-}" ] && import -window "$window" "$BRONTAVIA_SHOTS/after-login.png"
click 237 220                 # the power button
for _ in $(seq 60); do
  wine sc query 'WireGuardTunnel$Brontavia' 2>/dev/null | grep -q RUNNING && break
  sleep 0.5
done
wine sc query 'WireGuardTunnel$Brontavia' 2>/dev/null | grep -q RUNNING || fail "no tunnel service was raised"
sleep 3                       # the stage poll shows it
import -window "$window" "$out"
echo "$out"
