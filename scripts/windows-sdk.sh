#!/usr/bin/env bash
# Builds the Windows cross SDK from Debian 12's own source packages: qt6-base
# (Core, Gui, Widgets, Network with Schannel, Test), qt6-svg, qcoro and
# qtkeychain, for x86-64 Windows with MinGW-w64 (GCC 12, posix threads);
# adds the nlohmann JSON headers and the MinGW runtime DLLs; packs the result.
#
#   scripts/windows-sdk.sh [PREFIX]      default PREFIX: /opt/brontavia-win-sdk
#
# Qt's toolchain file names PREFIX, so the SDK works only where it was built
# (unpack its archive with `tar -C /opt -xJf brontavia-win-sdk.tar.xz`).
# About an hour on 2 cores, most of it qtbase. Debian 12, root or sudo.
# WORK: the build folder (default /tmp/brontavia-win-sdk-build); OUT: where
# the archive goes (default WORK); JOBS: parallel jobs (default nproc).
set -euo pipefail
prefix=${1:-/opt/brontavia-win-sdk}
work=${WORK:-/tmp/brontavia-win-sdk-build}
jobs=${JOBS:-$(nproc)}
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO mkdir -p "$prefix" && $SUDO chown "$(id -u):$(id -g)" "$prefix"
mkdir -p "$work"

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get install -y -qq --no-install-recommends g++-mingw-w64-x86-64-posix qt6-base-dev \
  qt6-base-dev-tools cmake ninja-build xz-utils nlohmann-json3-dev dpkg-dev >/dev/null

# The sources, as Debian 12 ships them (its deb-src entries are added when
# missing). Each package's upstream tarball is unpacked; Debian's own
# packaging is not needed for a cross build.
if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
  sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
    $SUDO tee /etc/apt/sources.list.d/debian-src.sources >/dev/null
  $SUDO apt-get update -qq
fi
# BRONTAVIA_SDK_SOURCES: a folder of the same upstream releases (qtsvg-6.4.2.tar.xz and the
# like), used only for a package whose source the mirror does not serve. Only
# the release Debian 12 ships is taken (its version without epoch, revision or +dfsg).
upstream_version() { # package -> 6.4.2
  local version
  version="$(apt-cache showsrc "$1" 2>/dev/null | awk '/^Version:/ { print $2; exit }')"
  version=${version#*:}; version=${version%-*}; echo "${version%%+*}"
}
source_of() { # package, upstream name -> its unpacked upstream folder
  local package=$1 name=$2 folder tarball="" version
  folder="$(find "$work" -maxdepth 1 -type d -name "$name-*" | head -n1)"
  if [ -z "$folder" ]; then
    if (cd "$work" && apt-get source --download-only "$package" >/dev/null 2>&1); then
      tarball="$(ls "$work/${package}"_*.orig.tar.* | head -n1)"
    elif [ -n "${BRONTAVIA_SDK_SOURCES:-}" ]; then
      version="$(upstream_version "$package")"
      [ -n "$version" ] || { echo "no deb-src entry for $package" >&2; exit 1; }
      echo "The mirror has no source archive for $package: taking $name $version from $BRONTAVIA_SDK_SOURCES" >&2
      tarball="$(find "$BRONTAVIA_SDK_SOURCES" -maxdepth 1 -name "$name-*$version.tar.*" | head -n1)"
    fi
    [ -n "$tarball" ] && tar xf "$tarball" -C "$work"
    folder="$(find "$work" -maxdepth 1 -type d -name "$name-*" | head -n1)"
  fi
  [ -n "$folder" ] || { echo "no source for $package" >&2; exit 1; }
  echo "$folder"
}
qtbase="$(source_of qt6-base qtbase)"
qtsvg="$(source_of qt6-svg qtsvg)"
qcoro="$(source_of qcoro qcoro)"
qtkeychain="$(source_of qtkeychain qtkeychain)"

# MinGW-w64 with posix threads; Qt's own toolchain file chain-loads this one.
cat > "$prefix/mingw-w64.cmake" <<TOOLCHAIN
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
TOOLCHAIN

# Debian's qtbase source leaves out the Wintab headers: the Windows platform
# plugin is built without pen-tablet input, which the client does not use.
# Qt 6.4 also keeps dynamic GL on without OpenGL; it is guarded here. Both
# edits may run twice.
( cd "$qtbase/src/plugins/platforms/windows" &&
  sed -i 's/QT_CONFIG(tabletevent)/0 \/* no Wintab headers in this source *\//' \
      qwindowscontext.cpp qwindowspointerhandler.h qwindowspointerhandler.cpp &&
  sed -i 's/CONDITION QT_FEATURE_tabletevent$/CONDITION FALSE/' CMakeLists.txt ../direct2d/CMakeLists.txt &&
  sed -i 's/#if QT_CONFIG(dynamicgl)$/#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)/' qwindowswindow.cpp )
cmake -S "$qtbase" -B "$work/build-qtbase" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.cmake" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_openssl=OFF -DFEATURE_schannel=ON -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
  -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_jpeg=OFF -DFEATURE_system_doubleconversion=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF
cmake --build "$work/build-qtbase" --parallel "$jobs"
cmake --install "$work/build-qtbase"

# The rest through the toolchain file the Qt install wrote.
common=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/Qt6/qt.toolchain.cmake"
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release)
build() { # source folder, name, extra cmake arguments
  cmake -S "$1" -B "$work/build-$2" "${common[@]}" "${@:3}"
  cmake --build "$work/build-$2" --parallel "$jobs"
  cmake --install "$work/build-$2"
}
build "$qtsvg" qtsvg -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
build "$qcoro" qcoro -DUSE_QT_VERSION=6 -DBUILD_TESTING=OFF -DQCORO_BUILD_EXAMPLES=OFF \
  -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF
build "$qtkeychain" qtkeychain -DBUILD_WITH_QT6=ON -DBUILD_TRANSLATIONS=OFF -DBUILD_TEST_APPLICATION=OFF

# nlohmann JSON, header-only: the same version as the Linux build.
mkdir -p "$prefix/include" "$prefix/share/cmake"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"

# The MinGW runtime a deployed program needs beside Qt's DLLs.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll; do
  cp "$(x86_64-w64-mingw32-g++-posix -print-file-name=$dll)" "$prefix/bin/"
done
cp /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$prefix/bin/"

out=${OUT:-$work}
tar -C "$(dirname "$prefix")" -cJf "$out/brontavia-win-sdk.tar.xz" "$(basename "$prefix")"
echo "SDK in $prefix, packed as $out/brontavia-win-sdk.tar.xz"
