#!/usr/bin/env bash
# Whether a Windows program or library can load at a random address with
# data not executable: HIGH_ENTROPY_VA, DYNAMIC_BASE and NX_COMPAT in its
# header, and its relocations kept (without them DYNAMIC_BASE moves
# nothing: Windows loads the image at its fixed base). Fails when one is
# missing.
#   windows-pe-check.sh FILE
#   windows-pe-check.sh --installer FILE   an NSIS installer or uninstaller:
#       makensis writes its stubs as they were built, and Debian 12's nsis
#       3.08 builds them without relocations, which no step after can add.
#       Where the stub has none, that is said, with the base it loads at; the
#       flags and NX_COMPAT are still required. An NSIS whose stubs keep
#       their relocations passes as any program does.
set -euo pipefail
installer=""
if [ "${1:-}" = "--installer" ]; then installer=1; shift; fi
binary="$1"
header="$(x86_64-w64-mingw32-objdump -p "$binary")"
flags="$(sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p' <<<"$header")"
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
  grep -qw "$flag" <<<"$flags" || { echo "$binary is built without $flag" >&2; exit 1; }
done
if grep -q "relocations stripped" <<<"$header"; then
  if [ -z "$installer" ]; then
    echo "$binary is built without relocations: it would load at a fixed address" >&2
    exit 1
  fi
  base="$(awk '/^ImageBase/ {print $2}' <<<"$header")"
  echo "$(basename "$binary"): no relocations: $(makensis -VERSION)'s stubs are built without them, so it loads at its fixed base 0x$base (DYNAMIC_BASE cannot move it); NX_COMPAT holds"
fi
