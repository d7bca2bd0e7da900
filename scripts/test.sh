#!/usr/bin/env bash
# Builds the client and runs the whole test suite headless: offscreen Qt, a
# private D-Bus session with an unlocked gnome-keyring for the keychain tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh

export QT_QPA_PLATFORM=offscreen
# A keyring and data folder of the test run's own, created fresh each time.
export HOME="$(mktemp -d)"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$(mktemp -d)"
exec dbus-run-session -- bash -c '
  printf "brontavia-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  cd build && ctest --output-on-failure -j2 --timeout 600
'
