#!/usr/bin/env bash
# Installs the Debian 12 packages the client, its tests and its demo need;
# with --demo only what the demo builds and runs (the client, the tunnel
# service, the demo service); with --windows also what the Windows build,
# its tests under Wine and its installer need.
set -euo pipefail

# Building the client, the tunnel service and the demo service, and running
# the demo: a WireGuard tunnel in a namespace as root, a keyring of its own
# and Xvfb without a display.
packages=(
  cmake ninja-build g++ pkg-config lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 libgl-dev qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev
  dbus gnome-keyring
  wireguard-tools wireguard-go iproute2 nftables
  xvfb xauth
)
if [ "${1:-}" != "--demo" ]; then
  # The suites, the benchmarks, the fuzzers and the Debian and RPM packages.
  packages+=(
    libbenchmark-dev
    polkitd systemd g++-mingw-w64-x86-64-posix
    dnsmasq-base udhcpc
    clang libclang-rt-14-dev
    x11-utils
    dpkg-dev lintian appstream desktop-file-utils rpm rpmlint
  )
fi
if [ "${1:-}" = "--windows" ]; then
  packages+=(wine wine64 nsis osslsigncode openssl xz-utils zip unzip imagemagick)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
