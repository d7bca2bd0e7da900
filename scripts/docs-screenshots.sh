#!/usr/bin/env bash
# Draws the pictures in docs/screenshots/ again with the screenshot tool, so
# that they show what the client shows now. Each folder keeps the screens it
# holds, drawn anew: at 100 % and 150 %, in German and in the made-up
# language. The tool's own checks must pass (a fallback face, a clipped
# text, a notification left over from another step, a state it never
# reached all fail the run). With --windows also the Windows sets, drawn
# under Wine by scripts/windows-screenshots.sh (needs
# scripts/build-windows.sh).
#   scripts/docs-screenshots.sh [--windows]      (needs scripts/build.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
tool="$PWD/build/tools/screenshots/brontavia-screenshots"
shots="$PWD/docs/screenshots"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0

# Copies each picture a docs folder holds from the freshly drawn set.
take() { # DRAWN FOLDER
  for picture in "$shots/$2"/*.png; do
    if [ -f "$1/$(basename "$picture")" ]; then
      cp "$1/$(basename "$picture")" "$picture"
    else
      # Made by another script (the connected Windows window, say).
      echo "left as it is: ${picture#"$PWD"/}"
    fi
  done
}

draw() { # FOLDER SCALE [TOOL ARGUMENTS]
  local folder="$1" scale="$2"
  shift 2
  local out="$work/$folder"
  echo "== $folder"
  if ! QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="$scale" "$tool" --check "$@" "$out" >"$work/log" 2>&1; then
    grep -v '\.png$' "$work/log" || true
    failed=1
    return
  fi
  take "$out" "$folder"
}

draw . 1
draw scale-1.5 1.5
draw languages/linux-de 1 --language de
draw languages/linux-pseudo 1 --language pseudo

if [ "${1:-}" = "--windows" ]; then
  echo "== windows"
  scripts/windows-screenshots.sh "$shots/windows" || failed=1
  for language in de pseudo; do
    echo "== languages/windows-$language"
    if BRONTAVIA_LANGUAGE="$language" scripts/windows-screenshots.sh "$work/windows-$language"; then
      take "$work/windows-$language" "languages/windows-$language"
    else
      failed=1
    fi
  done
fi
exit "$failed"
