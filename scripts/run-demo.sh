#!/usr/bin/env bash
# Builds the client, starts the demo service and opens the client against it.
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
# Without a display it runs in Xvfb; without a session bus it starts one
# with a keyring of its own for the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${BRONTAVIA_DEMO_INNER:-}" ]; then
  export BRONTAVIA_DEMO_INNER=1
  exec dbus-run-session -- bash -c 'printf brontavia-demo | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$0"' "$0"
fi

devserver=build/tools/devserver/brontavia-devserver
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ "$(id -u)" -eq 0 ] && ip netns list | grep -q '^brontavia-demo'; then
    for pid in $(ip netns pids brontavia-demo); do kill -9 "$pid" 2>/dev/null || true; done
    ip netns delete brontavia-demo
  fi
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ]; then
  cleanup
  ip netns add brontavia-demo
  ip link add brontavia-host type veth peer name brontavia-peer netns brontavia-demo
  ip address add 10.77.0.2/24 dev brontavia-host
  ip link set brontavia-host up
  ip -n brontavia-demo address add 10.77.0.1/24 dev brontavia-peer
  ip -n brontavia-demo link set brontavia-peer up
  ip -n brontavia-demo link set lo up
  tunnel_dir=$(mktemp -d)
  ip netns exec brontavia-demo "$devserver" --no-service --agent 10.77.0.1 --tunnel "$tunnel_dir" &
  pids+=($!)
  "$devserver" --port 8787 --agent-host 10.77.0.1 &
  pids+=($!)
  service_dir=$(mktemp -d)
  chmod 711 "$service_dir"
  build/src/brontavia-tunnel serve --socket "$service_dir/tunnel.sock" &
  pids+=($!)
  export BRONTAVIA_TUNNEL_SOCKET="$service_dir/tunnel.sock"
else
  "$devserver" --port 8787 --agent-host 127.0.0.1 --agent 127.0.0.1 &
  pids+=($!)
fi
sleep 1

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the client in Xvfb (screen :99)."
  xvfb-run -n 99 -s "-screen 0 1280x1024x24" build/src/brontavia
else
  build/src/brontavia
fi
