#!/usr/bin/env bash
# Configures and builds everything into build/ (extra arguments go to cmake).
# With --demo first, only what the demo runs: the client, the tunnel service
# and the demo service; a later build without it adds the rest.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=()
if [ "${1:-}" = "--demo" ]; then
  shift
  targets=(--target brontavia brontavia-tunnel brontavia-devserver)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build "${targets[@]}"
