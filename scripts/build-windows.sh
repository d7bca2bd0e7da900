#!/usr/bin/env bash
# Cross-builds the client, the demo service and the test suites for Windows
# x86-64 into build-windows/ (extra arguments go to cmake).
#
# The cross SDK (Qt, QCoro, QtKeychain and nlohmann JSON built with
# MinGW-w64) is found at $BRONTAVIA_WINDOWS_SDK, then /opt/brontavia-win-sdk,
# then unpacked there from the archive in ../shared/windows-sdk/. Qt's
# toolchain file names /opt/brontavia-win-sdk, so the SDK only works there.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --windows

sdk_home=/opt/brontavia-win-sdk
sdk_folder="$(cd .. && pwd)/shared/windows-sdk"
sdk="${BRONTAVIA_WINDOWS_SDK:-}"
if [ -z "$sdk" ]; then
  if [ ! -f "$sdk_home/lib/cmake/Qt6/qt.toolchain.cmake" ] && [ -f "$sdk_folder/brontavia-win-sdk.tar.xz" ]; then
    echo "Unpacking the Windows SDK into /opt"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO tar -C /opt -xJf "$sdk_folder/brontavia-win-sdk.tar.xz"
  fi
  sdk="$sdk_home"
fi
toolchain="$sdk/lib/cmake/Qt6/qt.toolchain.cmake"
if [ ! -f "$toolchain" ]; then
  echo "No Windows SDK found (looked at \$BRONTAVIA_WINDOWS_SDK, $sdk_home and $sdk_folder)." >&2
  echo "Build it with $sdk_folder/build-sdk.sh (about an hour on 2 cores) or unpack its archive into /opt." >&2
  exit 1
fi

cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DBRONTAVIA_WINDOWS_SDK="$sdk" "$@" >/dev/null
cmake --build build-windows
