#!/usr/bin/env bash
# The Windows installer's round trip under Wine, in a fresh prefix on a
# private Xvfb display: a silent install per machine into Program Files
# (asked for elsewhere with /D=; the tunnel service BrontaviaTunnel
# registered and running, its folder's owner and access list printed, the window's manifest asInvoker,
# the same installer once more over it, and once over a folder others may
# write, which must fail with a non-zero exit code),
# the Authenticode signatures of the installer, both programs and the
# uninstaller it wrote (osslsigncode verify against the signing CA),
# the installed brontavia.exe started with the Windows platform until its
# window is mapped and it has the tunnel's status from the service (a
# screenshot of the consent screen lands in build-windows/dist/), a silent
# uninstall, and a check that nothing installed is left behind, the service
# and its folder included.
set -euo pipefail
cd "$(dirname "$0")/.."
dist="$PWD/build-windows/dist"
setup="$(ls "$dist"/brontavia-*-windows-x64-setup.exe)"
. scripts/wine-desktop.sh
cleanup() { wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "install check: $*" >&2; exit 1; }
wine_prefix_up
program_files="$WINEPREFIX/drive_c/Program Files/Brontavia"
shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Brontavia VPN.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brontavia'

wine "$setup" /S '/D=C:\Brontavia'
[ -f "$program_files/brontavia.exe" ] || fail "brontavia.exe was not installed in Program Files"
[ ! -e "$WINEPREFIX/drive_c/Brontavia" ] || fail "the installer took /D= and installed outside Program Files"
[ -f "$program_files/brontavia-service.exe" ] || fail "brontavia-service.exe was not installed"
service_running() {
  for _ in $(seq 50); do
    wine sc query BrontaviaTunnel 2>/dev/null | grep -q RUNNING && return 0
    sleep 0.2
  done
  return 1
}
service_running || fail "the service BrontaviaTunnel is not running"
wine reg query 'HKLM\System\CurrentControlSet\Services\BrontaviaTunnel' /v Start 2>/dev/null | grep -q 0x2 \
  || fail "BrontaviaTunnel does not start with Windows"
echo "service: BrontaviaTunnel registered, automatic, running"
wine "$program_files/brontavia-service.exe" /verify || fail "the service's folder is not the administrators' alone"
grep -aq 'level="asInvoker"' "$program_files/brontavia.exe" || fail "brontavia.exe does not run as its user (asInvoker)"
! grep -aq 'requireAdministrator' "$program_files/brontavia.exe" || fail "brontavia.exe still asks for an administrator"
echo "manifest: asInvoker"
version="$(scripts/project-version.sh)"
grep -aq "name=\"Brontavia.VPN\" version=\"$version.0\"" "$program_files/brontavia.exe" \
  || fail "brontavia.exe's manifest does not carry the version $version"
for file in "$program_files/brontavia.exe" "$setup"; do
  # The texts read whole first: grep -q stops at its match, and strings,
  # cut off with the rest still to write, would fail the pipeline.
  texts="$(strings -el "$file")"
  grep -q "^Copyright (C) [0-9]* Brontavia. All rights reserved.$" <<<"$texts" \
    || fail "$(basename "$file") has no LegalCopyright"
  grep -qx "$version" <<<"$texts" || fail "$(basename "$file") does not carry the version $version"
done
for licence in README.txt LGPL-3.txt GPL-3.txt LICENSE-Poppins.txt LICENSE-Inter.txt LICENSE-material-icons.txt \
               Qt-copyright.txt QtKeychain-copyright.txt QCoro-copyright.txt nlohmann-json-copyright.txt \
               GCC-runtime-copyright.txt MinGW-w64-copyright.txt; do
  [ -s "$program_files/licences/$licence" ] || fail "the licence $licence was not installed"
done
echo "version $version, copyright and licences: in the program, the installer and the licences folder"
# Installing over an installed copy stops its service, replaces the files,
# points the registration at them and starts the service again.
wine "$setup" /S
service_running || fail "BrontaviaTunnel is not running after installing over the installed copy"
echo "installed over itself: BrontaviaTunnel running again"
# A silent install whose service cannot be registered fails by its exit
# code: here the install folder lets others write (Wine keeps an access list
# as the mode), so the new service refuses to register from it. The files
# and the uninstall entry stay; the next install, from a folder only the
# administrators may change, brings the service back.
chmod o+w "$program_files"
status=0
wine "$setup" /S || status=$?
chmod o-w "$program_files"
[ "$status" -ne 0 ] || fail "a silent install whose service was refused exited with 0"
wine reg query "$uninstall_key" /reg:64 >/dev/null 2>&1 || fail "the failed install left no uninstall entry"
echo "a silent install whose service was refused: exit code $status"
wine "$setup" /S
service_running || fail "BrontaviaTunnel is not running after installing again"
[ -f "$shortcut" ] || fail "no Start-menu shortcut"
wine reg query "$uninstall_key" /reg:64 >/dev/null 2>&1 || fail "no uninstall entry"
echo "installed: $(cd "$program_files" && find . -type f | wc -l) files"

# Every program of ours carries an Authenticode signature that verifies
# against the CA of the certificate that signed it: the build's test CA,
# or the company's where BRONTAVIA_SIGNING_CA names it. The uninstaller is
# the one the installer wrote out. A file without one fails the check, as a
# copy of the service stripped of its signature shows.
signing_ca="${BRONTAVIA_SIGNING_CA:-$PWD/build-windows/signing/ca.pem}"
[ -f "$signing_ca" ] || fail "no CA to verify the signatures against ($signing_ca)"
signed() { osslsigncode verify -CAfile "$signing_ca" -in "$1" >"$work/verify.txt" 2>&1; }
for file in "$setup" "$program_files/brontavia.exe" "$program_files/brontavia-service.exe" \
            "$program_files/uninstall.exe"; do
  signed "$file" || fail "$(basename "$file") is not signed, or its signature does not verify: $(tail -3 "$work/verify.txt")"
done
osslsigncode remove-signature -in "$program_files/brontavia-service.exe" -out "$work/unsigned.exe" >/dev/null 2>&1
! signed "$work/unsigned.exe" || fail "a program without a signature passed the check"
echo "signed: the installer, brontavia.exe, brontavia-service.exe and uninstall.exe verify against $(openssl x509 -noout -subject -in "$signing_ca" | sed 's/^subject=//'); an unsigned copy does not"

# Started from its own folder with no DLL path of ours: it must find all it
# needs there.
(cd "$program_files" && setsid -f wine ./brontavia.exe >/dev/null 2>&1)
window=""
for _ in $(seq 120); do
  window="$(xwininfo -root -tree 2>/dev/null | awk '/"Brontavia"/ && /480x750/ {print $1; exit}')"
  [ -n "$window" ] && break
  sleep 0.5
done
[ -n "$window" ] || fail "the installed brontavia.exe showed no window within 60 s"
echo "first frame: window $window mapped"
log="$(find "$WINEPREFIX/drive_c/users" -path '*Brontavia*' -name brontavia.log 2>/dev/null | head -1)"
for _ in $(seq 40); do
  [ -n "$log" ] && grep -q "The Brontavia tunnel service answers" "$log" && break
  sleep 0.5
  log="$(find "$WINEPREFIX/drive_c/users" -path '*Brontavia*' -name brontavia.log 2>/dev/null | head -1)"
done
[ -n "$log" ] && grep -q "The Brontavia tunnel service answers" "$log" || fail "the window had no status from the service"
echo "status: $(grep -o 'The Brontavia tunnel service answers: .*' "$log" | head -1)"
# The splash runs for about three seconds, then the consent screen shows.
sleep 8
import -window "$window" "$dist/consent-under-wine.png"
echo "screenshot: $dist/consent-under-wine.png"
wineserver -k
sleep 1

# "Start at login", as the window's tray menu writes it for its user.
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
wine reg add "$run_key" /v 'Brontavia VPN' /d '"C:\Program Files\Brontavia\brontavia.exe" --in-tray' /f >/dev/null 2>&1
wine "$program_files/uninstall.exe" /S
# The uninstaller runs on from a copy of itself; wait for it to finish.
for _ in $(seq 60); do
  [ -e "$program_files" ] || break
  sleep 0.5
done
[ ! -e "$program_files" ] || fail "left behind: $(cd "$program_files" && find . | tr '\n' ' ')"
[ ! -e "$shortcut" ] || fail "the shortcut is left behind"
! wine sc query BrontaviaTunnel >/dev/null 2>&1 || fail "the service BrontaviaTunnel is left behind"
[ ! -e "$WINEPREFIX/drive_c/ProgramData/Brontavia" ] || fail "the service made a folder in ProgramData"
! wine reg query "$uninstall_key" /reg:64 >/dev/null 2>&1 || fail "the uninstall entry is left behind"
! wine reg query "$run_key" /v 'Brontavia VPN' >/dev/null 2>&1 || fail "the Start-at-login entry is left behind"
echo "uninstalled: nothing left in Program Files, no shortcut, no uninstall entry, no Start-at-login entry, no service, no service folder (it lived in Program Files\\Brontavia\\Data)"
