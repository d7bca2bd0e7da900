#!/usr/bin/env bash
# Cross-builds the client, the demo service and the test suites for Windows
# x86-64 into build-windows/ (extra arguments go to cmake).
#
# The cross SDK (Qt, QCoro, QtKeychain and nlohmann JSON built with
# MinGW-w64) is taken, in this order, from:
#   1. $BRONTAVIA_WINDOWS_SDK;
#   2. /opt/brontavia-win-sdk;
#   3. an archive of it unpacked into /opt: $BRONTAVIA_WINDOWS_SDK_ARCHIVE, else
#      ../shared/windows-sdk/brontavia-win-sdk.tar.xz (where CI keeps one);
#   4. otherwise it is built once from Debian's source packages
#      (scripts/windows-sdk.sh, about an hour on 2 cores).
# Qt's toolchain file names /opt/brontavia-win-sdk, so the SDK works only there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --windows

sdk_home=/opt/brontavia-win-sdk
archive="${BRONTAVIA_WINDOWS_SDK_ARCHIVE:-$(cd .. && pwd)/shared/windows-sdk/brontavia-win-sdk.tar.xz}"
sdk="${BRONTAVIA_WINDOWS_SDK:-}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
if [ -z "$sdk" ]; then
  sdk="$sdk_home"
  if [ ! -f "$sdk_home/lib/cmake/Qt6/qt.toolchain.cmake" ]; then
    if [ -f "$archive" ]; then
      echo "Unpacking the Windows SDK from $archive into /opt"
      $SUDO tar -C /opt -xJf "$archive"
    else
      echo "No Windows SDK at hand: building it from Debian's sources into $sdk_home."
      echo "This takes about an hour on 2 cores, once."
      scripts/windows-sdk.sh "$sdk_home"
    fi
  fi
fi
toolchain="$sdk/lib/cmake/Qt6/qt.toolchain.cmake"
if [ ! -f "$toolchain" ]; then
  echo "No Windows SDK in $sdk (no $toolchain)." >&2
  exit 1
fi

# A unity build: the files of each library are compiled a few at a time,
# so the Qt and QCoro templates are instantiated once per batch, not per file.
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_UNITY_BUILD=ON \
      -DBRONTAVIA_WINDOWS_SDK="$sdk" "$@" >/dev/null
cmake --build build-windows
