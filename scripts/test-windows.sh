#!/usr/bin/env bash
# The Windows stage of the test command: cross-builds everything
# (scripts/build-windows.sh), runs the suites under Wine in a fresh prefix
# of their own, draws every screen on the windows platform (and fails on a
# fallback face, a clipped text or another widget style:
# scripts/windows-screenshots.sh), packs the zip and the installer, and
# takes the installer through its round trip (scripts/windows-install-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
mark=$SECONDS
took() { echo "-- $1 took $((SECONDS - mark)) s"; mark=$SECONDS; }
scripts/build-windows.sh
took "the Windows build"

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
wineboot -i >/dev/null 2>&1
# Wine keeps QT_* variables from Windows programs; the prefix's own
# environment puts the suites on the offscreen platform.
wine reg add 'HKCU\Environment' /v QT_QPA_PLATFORM /t REG_SZ /d offscreen /f >/dev/null
wineserver -w # the server that set the prefix up ends first,
wineserver -p # then one server stays for the whole run
wine cmd /c exit 0 # the first program of a prefix can hang once it ends
# A Wine process that hangs on exit is run once more; a failure is not.
# The slowest suite takes about 80 s under Wine.
(cd build-windows && ctest --output-on-failure -j2 --timeout 180 --repeat after-timeout:2)
wineserver -k
took "the suites under Wine"

echo "== Windows: every screen on the windows platform, at 100 % and 150 % =="
scripts/windows-screenshots.sh "$work/screens"
# At any scale but 100 %, Wine's GDI draws Poppins' regular face from
# another font (Qt is handed a face without Latin glyphs); the look check
# reports it, and the Linux suite checks 125 to 200 % itself. A report here.
BRONTAVIA_REPORT_ONLY=1 BRONTAVIA_SCALE=1.5 scripts/windows-screenshots.sh "$work/screens-150"
echo "== Windows: every screen in German and in the made-up language whose texts are 40 % longer =="
BRONTAVIA_LANGUAGE=de scripts/windows-screenshots.sh "$work/screens-de"
BRONTAVIA_LANGUAGE=pseudo scripts/windows-screenshots.sh "$work/screens-pseudo"
BRONTAVIA_LANGUAGE=pseudo BRONTAVIA_REPORT_ONLY=1 BRONTAVIA_SCALE=1.5 scripts/windows-screenshots.sh "$work/screens-pseudo-150"
took "the screens under Wine"

scripts/package-windows.sh
scripts/windows-install-check.sh
took "the zip, the installer and its round trip"
