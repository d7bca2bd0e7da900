#!/usr/bin/env bash
# Makes the Debian package build-deb/brontavia_<version>_amd64.deb: a release
# build of the client and its root helper, installed under /usr (the helper
# in /usr/libexec/brontavia, where the client and the polkit action look for
# it), packed by CPack's DEB generator with its dependencies from
# dpkg-shlibdeps. Then lintian (any error fails) and the AppStream and desktop
# entry checks. Extra arguments go to cmake: a real build sets the service's
# addresses there (cmake/BuildSettings.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
version="$(scripts/project-version.sh)"
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_UNITY_BUILD=ON \
      -DBRONTAVIA_BUILD_TESTS=OFF -DBRONTAVIA_BUILD_BENCH=OFF -DBRONTAVIA_BUILD_TOOLS=OFF "$@" >/dev/null
cmake --build build-deb
(cd build-deb && cpack -G DEB >/dev/null)
deb="build-deb/brontavia_${version}_amd64.deb"
echo "== $deb =="
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg-deb -c "$deb"
echo "== lintian =="
lintian --fail-on error --info "$deb"
echo "== AppStream and the desktop entry =="
appstreamcli validate --no-net build-deb/org.brontavia.Brontavia.metainfo.xml
desktop-file-validate packaging/linux/org.brontavia.Brontavia.desktop
