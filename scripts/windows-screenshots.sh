#!/usr/bin/env bash
# Draws every screen with the Windows build, as a Windows program under Wine
# on the `windows` platform (a private Xvfb display), into
# docs/screenshots/windows/ or the folder given, and reports what breaks a
# screen outright: a fallback face, a clipped text, another widget style.
# Then sets each screen beside its Linux twin (drawn now by the native
# build) and prints the share of pixels that differ; that table is a report
# for a person to read, since GDI and FreeType never agree on glyph edges.
# Fails only on a fault, and with BRONTAVIA_REPORT_ONLY=1 never.
# BRONTAVIA_SCALE (say 1.5) draws at that scale, as a Windows laptop at
# 150 % does; BRONTAVIA_PLATFORM sets the platform and its options
# (windows:fontengine=directwrite). BRONTAVIA_LANGUAGE (de, es, fr or
# pseudo) draws every screen in that language.
#   windows-screenshots.sh [OUTPUT_FOLDER]
# Needs scripts/build-windows.sh (and scripts/build.sh for the comparison).
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-docs/screenshots/windows}")"
tool="$PWD/build-windows/tools/screenshots/brontavia-screenshots.exe"
native="$PWD/build/tools/screenshots/brontavia-screenshots"
sdk="${BRONTAVIA_WINDOWS_SDK:-/opt/brontavia-win-sdk}"
. scripts/wine-desktop.sh
trap 'wineserver -k 2>/dev/null || true; kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
wine_prefix_up
scale="${BRONTAVIA_SCALE:-1}"
# As Windows itself runs at 150 %: the display's DPI (96 is 100 %), which
# the window reads per monitor.
dpi="$(python3 -c "print(round(96 * $scale))")"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null

language=()
[ -n "${BRONTAVIA_LANGUAGE:-}" ] && language=(--language "$BRONTAVIA_LANGUAGE")

rm -rf "$out"
mkdir -p "$out"
status=0
# Under Wine the tool can hang once it has ended (seen in German and in the
# made-up language): a run that wrote its last shot with no fault, then did
# not exit within the limit, took every shot and passed every check.
WINEPATH="Z:${sdk//\//\\}\\bin" timeout --kill-after=10 300 wine "$tool" -platform "${BRONTAVIA_PLATFORM:-windows}" --check "${language[@]}" "Z:${out//\//\\}" >"$work/tool.log" 2>&1 </dev/null || status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  # The notification window is the last shot; faults.txt holds every fault.
  if [ -f "$out/21-notification-window.png" ] && [ ! -s "$out/faults.txt" ]; then
    echo "the tool did not exit under Wine after its last shot; every shot was taken and checked"
    status=0
  else
    echo "the tool did not finish within 300 s"
  fi
fi
# Faults from faults.txt; anything else the tool said from its log.
grep -av -e '\.png$' -e '^FAULT ' "$work/tool.log" || true
cat "$out/faults.txt" 2>/dev/null || true
rm -f "$out"/*.layout "$out/faults.txt"
echo "Windows screenshots in $out (exit $status)"

if [ -x "$native" ]; then
  QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR="$scale" "$native" "${language[@]}" "$work/linux" >/dev/null 2>&1
  echo "== pixels that differ from the Linux twin by more than 10 %"
  python3 tools/compare_screenshots.py --share "$work/linux" "$out"
fi
[ -n "${BRONTAVIA_REPORT_ONLY:-}" ] && exit 0
exit "$status"
