#!/usr/bin/env bash
# What can be checked of the RPM without an RPM system to install it on
# (scripts/package-linux.sh runs it once both packages are built): rpmlint,
# the same files with the same modes as the .deb (the units in
# /usr/lib/systemd/system; no lintian overrides, the changelog in the
# header), all root's and none kept as configuration, the dependencies, and
# the scriptlets run for a first install, an upgrade and an erase with
# systemctl, nft and the tunnel helper replaced by programs that write down
# how they were called. As root that happens in a mount namespace of its
# own, with /run, /var/lib and /usr/libexec private to it.
set -euo pipefail
cd "$(dirname "$0")/.."
version="$(scripts/project-version.sh)"
rpm="build-deb/brontavia-${version}-1.x86_64.rpm"
deb="build-deb/brontavia_${version}_amd64.deb"
fail() { echo "rpm check: $*" >&2; exit 1; }
[ -f "$rpm" ] || fail "no $rpm"

echo "== rpmlint =="
rpmlint -c packaging/linux/rpm/rpmlint.toml "$rpm" | tail -1
rpmlint -c packaging/linux/rpm/rpmlint.toml "$rpm" >/dev/null || fail "rpmlint has more to say"

echo "== the .deb's files and modes =="
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# mode path, for plain files and links.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {sub(/^\./, "", $6); print $1, $6}' \
  | sed -e 's| /lib/systemd/system/| /usr/lib/systemd/system/|' \
        -e '\| /usr/share/lintian/|d' -e '\| /usr/share/doc/brontavia/changelog.gz$|d' | sort >"$work/deb"
rpm -qlvp "$rpm" | awk '$1 !~ /^d/ && $9 !~ /^\/usr\/lib\/.build-id\// {print $1, $9}' | sort >"$work/rpm"
diff "$work/deb" "$work/rpm" || fail "the RPM's files or modes differ from the .deb's (< .deb, > RPM)"
echo "$(wc -l <"$work/rpm") files, as in the .deb"
owners="$(rpm -qp --qf '[%{FILEUSERNAME}:%{FILEGROUPNAME}\n]' "$rpm" | sort -u)"
[ "$owners" = "root:root" ] || fail "files not root's: $owners"
[ -z "$(rpm -qp --configfiles "$rpm")" ] || fail "files kept as configuration: $(rpm -qp --configfiles "$rpm")"
grep -qx -- "-rwxr-xr-x /usr/libexec/brontavia/brontavia-tunnel" "$work/rpm" || fail "the tunnel helper is not 755"
echo "all root's, none kept as configuration"

echo "== dependencies =="
requires="$(rpm -qp --requires "$rpm")"
for wanted in wireguard-tools nftables polkit iproute '(systemd-resolved or openresolv)' qt6-qtbase-gui qt6-qttranslations \
              'libQt6Widgets.so.6()(64bit)' 'libqt6keychain.so.1()(64bit)' 'libQCoro6Core.so.0()(64bit)'; do
  grep -qxF "$wanted" <<<"$requires" || fail "does not require $wanted"
done
! grep -q 'debian\|^lib.*-dev\|polkitd\|iproute2' <<<"$requires" || fail "requires a Debian name: $requires"
grep -v '^lib\|^rpmlib\|^rtld' <<<"$requires" | sort -u | tr '\n' ' '; echo

echo "== scriptlets =="
# Each scriptlet as rpm runs it: sh -c BODY with the count of versions.
for scriptlet in post:POSTIN preun:PREUN postun:POSTUN; do
  rpm -qp --qf "%{${scriptlet#*:}}" "$rpm" >"$work/${scriptlet%%:*}"
  [ "$(cat "$work/${scriptlet%%:*}")" != "(none)" ] || fail "no ${scriptlet%%:*} scriptlet"
done
mkdir -p "$work/bin"
for tool in systemctl nft; do
  printf '#!/bin/sh\necho "%s $*" >>"$CALLS"\n' "$tool" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
# Runs a scriptlet with the given count; prints the calls it made. As root,
# behind private /run (with systemd's mark, so the running-systemd branch
# is taken), /var/lib and /usr/libexec (with a stand-in helper).
run_scriptlet() { # name count
  : >"$work/calls"
  if [ "$(id -u)" -eq 0 ]; then
    CALLS="$work/calls" PATH="$work/bin:$PATH" unshare -m sh -c '
      set -e
      for d in /run /var/lib /usr/libexec; do mount -t tmpfs scriptlet "$d"; done
      mkdir -p /run/systemd/system /run/brontavia /var/lib/brontavia /usr/libexec/brontavia
      printf "#!/bin/sh\necho \"helper \$*\" >>\"\$CALLS\"\n" >/usr/libexec/brontavia/brontavia-tunnel
      chmod 755 /usr/libexec/brontavia/brontavia-tunnel
      sh -c "$(cat "$1")" "$2" "$3"
      [ -e /run/brontavia ] || echo "gone /run/brontavia" >>"$CALLS"
      [ -e /var/lib/brontavia ] || echo "gone /var/lib/brontavia" >>"$CALLS"' sh "$work/$1" "$1" "$2"
  else
    [ "$1" = postun ] && [ "$2" = 0 ] && { echo "(skipped: not root)"; return; }
    CALLS="$work/calls" PATH="$work/bin:$PATH" sh -c "$(cat "$work/$1")" "$1" "$2"
  fi
  cat "$work/calls"
}
expect() { # name count expected-calls
  local got; got="$(run_scriptlet "$1" "$2")"
  [ "$got" = "(skipped: not root)" ] && { echo "$1 $2: skipped, it needs root"; return; }
  if [ "$(id -u)" -ne 0 ]; then
    # Without root no systemd branch and no helper: only what always runs.
    got="$(grep -v 'daemon-reload\|start\|try-restart\|stop\|helper\|gone' <<<"$got" || true)"
    local want; want="$(grep -v 'daemon-reload\|start\|try-restart\|stop\|helper\|gone' <<<"$3" || true)"
    [ "$got" = "$want" ] || fail "$1 $2 made the calls [$got], not [$want]"
  else
    [ "$got" = "$3" ] || fail "$1 $2 made the calls [$got], not [$3]"
  fi
  echo "$1 $2: $(tr '\n' ';' <<<"$got")"
}
nl=$'\n'
expect post 1 "systemctl --system --no-reload enable brontavia-tunnel.socket brontavia-tunnel-boot.service${nl}systemctl --system daemon-reload${nl}systemctl --system start brontavia-tunnel.socket"
expect post 2 "systemctl --system daemon-reload${nl}systemctl --system start brontavia-tunnel.socket${nl}systemctl --system try-restart brontavia-tunnel.service"
expect preun 1 ""
expect preun 0 "systemctl --system stop brontavia-tunnel.service brontavia-tunnel.socket${nl}systemctl --system --no-reload disable brontavia-tunnel.socket brontavia-tunnel-boot.service${nl}helper cleanup Brontavia${nl}nft delete table inet brontavia${nl}nft delete table inet brontavia-outside"
expect postun 1 ""
expect postun 0 "systemctl --system daemon-reload${nl}gone /run/brontavia${nl}gone /var/lib/brontavia"
