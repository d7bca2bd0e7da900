#!/usr/bin/env bash
# Makes the Debian package build-deb/brontavia_<version>_amd64.deb and the
# RPM build-deb/brontavia-<version>-1.x86_64.rpm of the same files: a release
# build of the client and its root helper, installed under /usr (the helper
# in /usr/libexec/brontavia, where the client and the polkit action look for
# it), packed by CPack's DEB generator with its dependencies from
# dpkg-shlibdeps. Then lintian (pedantic: any tag fails) and the AppStream and desktop
# entry checks, and the RPM's (scripts/rpm-package-check.sh). Extra arguments go to cmake: a real build sets the service's
# addresses there (cmake/BuildSettings.cmake).
set -euo pipefail
cd "$(dirname "$0")/.."
version="$(scripts/project-version.sh)"
# Built as Debian builds its own packages: dpkg-buildflags' hardening (stack
# protector, _FORTIFY_SOURCE, full RELRO and immediate binding; PIE is the
# compiler's default), without debugging information, which is stripped
# anyway.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS | sed 's/\(^\| \)-g\( \|$\)/ /')"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_UNITY_BUILD=ON \
      -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" \
      -DCMAKE_STRIP="$PWD/scripts/strip-for-debian.sh" \
      -DBRONTAVIA_BUILD_TESTS=OFF -DBRONTAVIA_BUILD_BENCH=OFF -DBRONTAVIA_BUILD_TOOLS=OFF "$@" >/dev/null
cmake --build build-deb
(cd build-deb && cpack -G DEB >/dev/null && cpack -G RPM >/dev/null)
deb="build-deb/brontavia_${version}_amd64.deb"
echo "== $deb =="
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg-deb -c "$deb"
echo "== lintian =="
# Pedantic: any tag fails but the three the package's own overrides explain
# (packaging/linux/lintian-overrides, also in the README).
lintian --pedantic --info --fail-on error,warning,info,pedantic "$deb"
echo "== AppStream and the desktop entry =="
appstreamcli validate --no-net build-deb/org.brontavia.Brontavia.metainfo.xml
desktop-file-validate packaging/linux/org.brontavia.Brontavia.desktop
echo "== how much of the system the tunnel service can reach =="
# systemd's own score of the unit's confinement: lower is better, 9.2 for a
# unit with almost none. The unit keeps to 3.0 or less.
unit="$(mktemp -d)/brontavia-tunnel.service"
cp build-deb/src/brontavia-tunnel.service "$unit"
score="$(systemd-analyze security --offline=true "$unit" | sed -n 's/.*Overall exposure level for brontavia-tunnel.service: \([0-9.]*\).*/\1/p')"
rm -rf "$(dirname "$unit")"
echo "exposure $score"
[ -n "$score" ] && awk -v s="$score" 'BEGIN { exit !(s <= 3.0) }' || { echo "the tunnel service's unit is exposed $score (more than 3.0)"; exit 1; }
echo "== the RPM =="
rpm="build-deb/brontavia-${version}-1.x86_64.rpm"
rpm -qip "$rpm"
scripts/rpm-package-check.sh
echo "$deb: $(du -k "$deb" | cut -f1) KiB; $rpm: $(du -k "$rpm" | cut -f1) KiB"
