#!/usr/bin/env bash
# Runs a Windows program of the build under Wine, with the cross SDK's DLLs
# on the search path. The prefix is the caller's (scripts/test-windows.sh
# makes a fresh one for every run). Qt finds its plug-ins through the SDK's
# own prefix, which Wine sees as Z:\opt\brontavia-win-sdk.
#   run.sh PROGRAM.exe ARGS...
#   run.sh --qtest TEST.exe ARGS...   a QtTest suite. Its report is written
#       to a file and printed afterwards: under Wine QtTest's own output
#       reaches a console but not a pipe or a file.
# Wine keeps every QT_* variable away from Windows programs; the prefix's
# own environment (HKCU\Environment) is where QT_QPA_PLATFORM goes.
set -euo pipefail
sdk="${BRONTAVIA_WINDOWS_SDK:-/opt/brontavia-win-sdk}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEPATH="Z:${sdk//\//\\}\\bin"

if [ "${1:-}" != "--qtest" ]; then
  exec wine "$@"
fi
shift
report="$(mktemp --suffix=.txt)"
output="$(mktemp --suffix=.txt)"
trap 'rm -f "$report" "$output"' EXIT
status=0
# Not on the caller's pipes: a Wine process the suite happens to start (and
# that stays, as Wine's own services do) would hold them open, and CTest
# would wait for their end long after the suite ended.
wine "$@" -o "Z:${report//\//\\},txt" >"$output" 2>&1 </dev/null || status=$?
cat "$output" "$report"
exit "$status"
