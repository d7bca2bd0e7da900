#!/usr/bin/env bash
# Builds the client and runs the whole test suite headless: offscreen Qt, a
# private D-Bus session with an unlocked gnome-keyring for the keychain tests.
# Four passes: the suite as built for use; the suite again under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer; every
# libFuzzer target for a bounded time (BRONTAVIA_FUZZ_SECONDS, default 30);
# then the Debian package (scripts/package-linux.sh) and its install, start
# and purge (scripts/linux-package-check.sh, as root); then the Windows stage
# (scripts/test-windows.sh): the cross build, its suites under Wine, the
# package and the installer's round trip.
# BRONTAVIA_QUICK=1 runs the first pass only.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${BRONTAVIA_QUICK:-}" ]; then scripts/deps.sh --windows; else scripts/deps.sh; fi
scripts/build.sh
if [ -z "${BRONTAVIA_QUICK:-}" ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRONTAVIA_SANITIZE=ON -DBRONTAVIA_BUILD_BENCH=OFF >/dev/null
  cmake --build build-asan
  cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DFUZZ_SECONDS="${BRONTAVIA_FUZZ_SECONDS:-30}" >/dev/null
  cmake --build build-fuzz
fi

export QT_QPA_PLATFORM=offscreen
# A keyring and data folder of the test run's own, created fresh each time.
export HOME="$(mktemp -d)"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$(mktemp -d)"
export BRONTAVIA_ROOT="$PWD"
dbus-run-session -- bash -c '
  set -e
  printf "brontavia-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  (cd build && ctest --output-on-failure -j2 --timeout 600)
  [ -n "${BRONTAVIA_QUICK:-}" ] && exit 0
  echo "== the suite again under ASan, UBSan and LSan =="
  # The lab case that waits out the WireGuard three-minute limit ran in the
  # first pass; here it would only wait again.
  (cd build-asan && BRONTAVIA_SKIP_LONG_WAITS=1 \
   ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   LSAN_OPTIONS=suppressions=$BRONTAVIA_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j2 --timeout 900)
  echo "== fuzzing =="
  (cd build-fuzz && ctest --output-on-failure -j2)
'
[ -n "${BRONTAVIA_QUICK:-}" ] && exit 0
echo "== Linux package: build, lintian, install, start, purge =="
scripts/package-linux.sh
scripts/linux-package-check.sh
echo "== Windows: cross build, the suites under Wine, the installer =="
scripts/test-windows.sh
