#!/usr/bin/env bash
# Builds the client, starts the demo service and opens the client against it.
# It installs and builds only what the demo runs (the client, the tunnel
# service and the demo service); scripts/test.sh adds the rest.
#
# As root, the demo VPN host lives in a network namespace of its own
# ("brontavia-demo", joined to this machine by a veth pair, 10.77.0.0/24):
# its VPS agent listens on 10.77.0.1:5000 and the tunnel's server side runs
# there, so pressing connect raises a real WireGuard tunnel "Brontavia". The
# tunnel routes only the demo subnet 10.78.0.0/24; other traffic is untouched.
# The build tree's tunnel service runs beside it on a socket of its own
# (BRONTAVIA_TUNNEL_SOCKET tells the client where).
# Not as root, the agent runs on 127.0.0.1:5000 and the client asks the
# installed tunnel service (the package's); without one a connect says that
# the Brontavia tunnel service is not running.
#
# Headless (no display, or no session bus) the demo is a guest: its
# settings, log, picture cache and keyring live in a home folder of its own
# (with a session bus and a keyring whose password is made up for the run),
# removed when the demo ends, and without a display the window opens in
# Xvfb; the script says how to look at it. Everything a run makes (the
# tunnel's server side, the service's socket) goes with it too.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${BRONTAVIA_DEMO_INNER:-}" ]; then
  scripts/deps.sh --demo
  scripts/build.sh --demo
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; }; then
    guest="$(mktemp -d "${TMPDIR:-/tmp}/brontavia-demo.XXXXXX")"
    trap 'rm -rf "$guest"' EXIT
    trap 'exit 130' INT TERM
    mkdir -m 700 "$guest/run"
    echo "The demo's settings, log and keyring are in $guest until it ends."
    status=0
    HOME="$guest" XDG_DATA_HOME="$guest/.local/share" XDG_CONFIG_HOME="$guest/.config" \
      XDG_CACHE_HOME="$guest/.cache" XDG_RUNTIME_DIR="$guest/run" \
      BRONTAVIA_DEMO_INNER=1 BRONTAVIA_DEMO_HOME="$guest" \
      dbus-run-session -- "$0" || status=$?
    exit "$status"
  fi
fi

devserver=build/tools/devserver/brontavia-devserver
work="$(mktemp -d "${TMPDIR:-/tmp}/brontavia-demo-run.XXXXXX")"
pids=()
remove_namespace() {
  if [ "$(id -u)" -eq 0 ] && ip netns list | grep -q '^brontavia-demo'; then
    for pid in $(ip netns pids brontavia-demo); do kill -9 "$pid" 2>/dev/null || true; done
    ip netns delete brontavia-demo
  fi
}
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  remove_namespace
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -n "${BRONTAVIA_DEMO_HOME:-}" ]; then
  # The guest's keyring, unlocked with a password no one needs to know.
  head -c 18 /dev/urandom | base64 | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  pids+=($!)
fi

if [ "$(id -u)" -eq 0 ]; then
  remove_namespace # an earlier run's, had it been killed
  ip netns add brontavia-demo
  ip link add brontavia-host type veth peer name brontavia-peer netns brontavia-demo
  ip address add 10.77.0.2/24 dev brontavia-host
  ip link set brontavia-host up
  ip -n brontavia-demo address add 10.77.0.1/24 dev brontavia-peer
  ip -n brontavia-demo link set brontavia-peer up
  ip -n brontavia-demo link set lo up
  mkdir "$work/tunnel"
  ip netns exec brontavia-demo "$devserver" --no-service --agent 10.77.0.1 --tunnel "$work/tunnel" &
  pids+=($!)
  "$devserver" --port 8787 --agent-host 10.77.0.1 &
  pids+=($!)
  # The service takes a socket only in a folder that is root's alone.
  mkdir -m 711 "$work/service"
  build/src/brontavia-tunnel serve --socket "$work/service/tunnel.sock" &
  pids+=($!)
  export BRONTAVIA_TUNNEL_SOCKET="$work/service/tunnel.sock"
else
  "$devserver" --port 8787 --agent-host 127.0.0.1 --agent 127.0.0.1 &
  pids+=($!)
fi
sleep 1

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # The display's key in the guest's home, so that a viewer can be let in.
  auth="${BRONTAVIA_DEMO_HOME:-$work}/Xauthority"
  export BRONTAVIA_DEMO_AUTH="$auth"
  # shellcheck disable=SC2016 # expanded by the inner shell, inside Xvfb
  xvfb-run -a -f "$auth" -s "-screen 0 1280x1024x24" bash -c '
    echo "No display: the window is on the Xvfb display $DISPLAY. To look at it, from another shell:"
    echo "  a picture:  XAUTHORITY=$BRONTAVIA_DEMO_AUTH import -display $DISPLAY -window root window.png"
    echo "  live:       XAUTHORITY=$BRONTAVIA_DEMO_AUTH x11vnc -display $DISPLAY -localhost -passwd A-PASSWORD"
    echo "              then a VNC viewer on localhost:5900 (from elsewhere: ssh -L 5900:localhost:5900 this-machine)"
    exec build/src/brontavia'
else
  build/src/brontavia
fi
