#!/usr/bin/env bash
# Builds the client and runs the whole test suite headless: offscreen Qt, a
# private D-Bus session with an unlocked gnome-keyring for the keychain tests.
# Four passes: the suite as built for use; the suite again under
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer; every
# libFuzzer target for a bounded time (BRONTAVIA_FUZZ_SECONDS, default 30);
# then the Debian package (scripts/package-linux.sh) and, as root only, its
# install, start and purge (scripts/linux-package-check.sh); then the Windows stage
# (scripts/test-windows.sh): the cross build, its suites under Wine, the
# package and the installer's round trip.
# BRONTAVIA_QUICK=1 runs the first pass only.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each stage's time, for the log.
mark=$SECONDS
took() { echo "-- $1 took $((SECONDS - mark)) s"; mark=$SECONDS; }
export -f took
if [ -z "${BRONTAVIA_QUICK:-}" ]; then scripts/deps.sh --windows; else scripts/deps.sh; fi
took "installing what the tests need"
scripts/build.sh
took "the build"
if [ -z "${BRONTAVIA_QUICK:-}" ]; then
  # The sanitizer tree is a unity build (each library's files compiled a few
  # at a time), a third faster; the first tree has compiled every file on
  # its own already.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRONTAVIA_SANITIZE=ON -DBRONTAVIA_BUILD_BENCH=OFF \
        -DCMAKE_UNITY_BUILD=ON >/dev/null
  cmake --build build-asan
  took "the sanitizer build"
  cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
        -DFUZZ_SECONDS="${BRONTAVIA_FUZZ_SECONDS:-30}" >/dev/null
  cmake --build build-fuzz
  took "the fuzzers' build"
fi

export QT_QPA_PLATFORM=offscreen
# A keyring and data folder of the test run's own, created fresh each time.
export HOME="$(mktemp -d)"
export XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$(mktemp -d)"
export BRONTAVIA_ROOT="$PWD"
dbus-run-session -- bash -c '
  set -e
  mark=$SECONDS
  printf "brontavia-test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
  (cd build && ctest --output-on-failure -j2 --timeout 600)
  took "the suite"
  [ -n "${BRONTAVIA_QUICK:-}" ] && exit 0
  echo "== the suite again under ASan, UBSan and LSan =="
  # The lab case that waits out the WireGuard three-minute limit ran in the
  # first pass; here it would only wait again.
  (cd build-asan && BRONTAVIA_SKIP_LONG_WAITS=1 \
   ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
   LSAN_OPTIONS=suppressions=$BRONTAVIA_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0 \
   UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
   ctest --output-on-failure -j2 --timeout 900)
  took "the suite under the sanitizers"
  echo "== fuzzing =="
  (cd build-fuzz && ctest --output-on-failure -j2)
  took "fuzzing"
'
mark=$SECONDS
[ -n "${BRONTAVIA_QUICK:-}" ] && exit 0
echo "== Linux package: build, lintian, install, start, purge =="
scripts/package-linux.sh
# The round trip installs the package on this machine and purges it again:
# not something to do to a developer's machine behind their back.
if [ "$(id -u)" -eq 0 ]; then
  scripts/linux-package-check.sh
else
  echo "-- the package's install, start and purge skipped: they need root (sudo scripts/linux-package-check.sh)"
fi
took "the Linux package"
echo "== Windows: cross build, the suites under Wine, the installer =="
scripts/test-windows.sh
took "the Windows stage"
