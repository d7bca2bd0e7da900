#!/usr/bin/env bash
# The Debian package's round trip, as root on a machine without it: install
# with apt, check what it put where (owners and modes), start the installed
# client under Xvfb until its window is drawn, then purge and check that
# nothing of it is left, the kill switch's rules included.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "the package check needs root"; exit 1; }
version="$(scripts/project-version.sh)"
deb="$PWD/build-deb/brontavia_${version}_amd64.deb"
helper=/usr/libexec/brontavia/brontavia-tunnel
fail() { echo "package check: $*"; exit 1; }

dpkg -s brontavia >/dev/null 2>&1 && fail "brontavia is installed already"
echo "== install =="
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null
# A failed check takes the package away again, so the next run starts clean.
trap 'DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brontavia >/dev/null 2>&1 || true' EXIT
dpkg -s brontavia | grep -q "^Version: $version$" || fail "not version $version"

echo "== files, owners and modes =="
check() { # path owner:group mode
  [ -e "$1" ] || fail "$1 is missing"
  local got; got="$(stat -c '%U:%G %a' "$1")"
  [ "$got" = "$2 $3" ] || fail "$1 is $got, not $2 $3"
  echo "$1 $got"
}
check /usr/bin/brontavia root:root 755
check "$helper" root:root 755
check /usr/libexec/brontavia root:root 755
check /usr/share/polkit-1/actions/org.brontavia.vpn.tunnel.policy root:root 644
check /usr/share/applications/org.brontavia.Brontavia.desktop root:root 644
check /usr/share/metainfo/org.brontavia.Brontavia.metainfo.xml root:root 644
check /usr/share/icons/hicolor/scalable/apps/org.brontavia.Brontavia.svg root:root 644
for size in 16 22 24 32 48 64 128 256 512; do
  check /usr/share/icons/hicolor/${size}x${size}/apps/org.brontavia.Brontavia.png root:root 644
done
check /usr/share/doc/brontavia/copyright root:root 644
check /usr/share/bash-completion/completions/brontavia root:root 644
check /lib/systemd/system/brontavia-tunnel.socket root:root 644
check /lib/systemd/system/brontavia-tunnel.service root:root 644
check /lib/systemd/system/brontavia-tunnel-boot.service root:root 644
# pkexec must not run the service's program for anyone without a password.
grep -q "policykit.exec.path" /usr/share/polkit-1/actions/org.brontavia.vpn.tunnel.policy \
  && fail "the polkit action lets pkexec run a program"

echo "== the tunnel service's units =="
if [ -d /run/systemd/system ]; then
  systemctl is-enabled brontavia-tunnel.socket >/dev/null || fail "the socket is not enabled"
  systemctl is-active brontavia-tunnel.socket >/dev/null || fail "the socket is not listening"
  command -v python3 >/dev/null || fail "python3 is needed to ask the service"
  answer="$(python3 -c 'import socket; s=socket.socket(socket.AF_UNIX); s.connect("/run/brontavia/tunnel.sock"); s.sendall(b"17\nstatus Brontavia\n"); print(s.recv(4096).decode())' 2>&1)" || true
  echo "$answer" | grep -q '"interface":"absent"' || fail "the service did not answer its status: $answer"
  echo "started through its socket, and answers"
else
  systemd-analyze verify --man=no /lib/systemd/system/brontavia-tunnel.socket /lib/systemd/system/brontavia-tunnel.service \
    /lib/systemd/system/brontavia-tunnel-boot.service \
    || fail "systemd-analyze verify"
  echo "no systemd here: the units are checked by systemd-analyze verify"
fi
[ "$(/usr/bin/brontavia --version)" = "Brontavia $version" ] || fail "brontavia --version"

echo "== the installed client draws its window =="
home="$(mktemp -d)"
# On the X server, whatever platform the test run chose for its own suites.
HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb timeout 60 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  /usr/bin/brontavia & client=$!
  for _ in $(seq 100); do
    if xwininfo -root -tree 2>/dev/null | grep -q "\"Brontavia\""; then kill $client; exit 0; fi
    sleep 0.2
  done
  kill $client; exit 1' || fail "no window within 20 s"
echo "the window is up"
rm -rf "$home"

echo "== the command line =="
/usr/bin/brontavia --help | grep -q '^Exit codes:' || fail "brontavia --help lists no exit codes"
code=0; env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM /usr/bin/brontavia status 2>/dev/null || code=$?
[ "$code" = 3 ] || fail "brontavia status without a display and a client exited $code, not 3"
# With a display and no client it starts one in the tray and asks it; a
# fresh profile has nobody signed in. The client it started is found by the
# socket it answers on, and ended.
home="$(mktemp -d)"
HOME="$home" XDG_RUNTIME_DIR="$home" QT_QPA_PLATFORM=xcb timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  code=0; /usr/bin/brontavia status 2>"$HOME/said" || code=$?
  client="$(python3 -c "import socket, struct, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1])
print(struct.unpack(\"3i\", s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[0])" "$XDG_RUNTIME_DIR/brontavia-instance")"
  kill "$client"
  [ "$code" = 4 ] && grep -q "Nobody is signed in" "$HOME/said"' || fail "brontavia status did not start a client that answers"
echo "brontavia status started the client in the tray, which answered"
rm -rf "$home"

echo "== purge =="
# The rules a kill switch left, and the apps outside the VPN's, must go
# with the package.
nft add table inet brontavia
nft add table inet brontavia-outside
trap - EXIT
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq brontavia >/dev/null
dpkg -s brontavia >/dev/null 2>&1 && fail "still installed"
nft list table inet brontavia >/dev/null 2>&1 && fail "the kill switch's table outlived the package"
nft list table inet brontavia-outside >/dev/null 2>&1 && fail "the outside apps' table outlived the package"
[ -e /run/brontavia ] && fail "/run/brontavia outlived the package"
left="$(find /usr /etc /lib/systemd /var/lib -iname '*brontavia*' 2>/dev/null)"
[ -z "$left" ] || fail "left behind: $left"
echo "nothing of the package is left"
