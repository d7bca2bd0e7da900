#!/usr/bin/env bash
# Prints the project's version, as CMakeLists.txt sets it (the one place);
# with --release-year, the year of its release date.
cmakelists="$(dirname "$0")/../CMakeLists.txt"
if [ "${1:-}" = "--release-year" ]; then
  sed -n 's/^set(BRONTAVIA_RELEASE_DATE \([0-9]\{4\}\)-.*/\1/p' "$cmakelists"
else
  sed -n 's/^project(Brontavia VERSION \([0-9.]*\).*/\1/p' "$cmakelists"
fi
