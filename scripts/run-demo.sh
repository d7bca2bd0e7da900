#!/usr/bin/env bash
# Builds the client, starts the demo service on 127.0.0.1:8787 and opens the
# client against it. Without a display it runs in Xvfb; without a session bus
# it starts one with a keyring of its own for the demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ -z "${BRONTAVIA_DEMO_INNER:-}" ]; then
  export BRONTAVIA_DEMO_INNER=1
  exec dbus-run-session -- bash -c 'printf brontavia-demo | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec "$0"' "$0"
fi

build/tools/devserver/brontavia-devserver --port 8787 &
devserver=$!
trap 'kill $devserver 2>/dev/null || true' EXIT
sleep 0.5

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: running the client in Xvfb (screen :99)."
  xvfb-run -n 99 -s "-screen 0 1280x1024x24" build/src/brontavia
else
  build/src/brontavia
fi
