#!/usr/bin/env bash
# Every screen at the scale factors Windows laptops run at: drawn by the
# screenshot tool at 100 %, 125 %, 150 % and 200 %, with no fallback face,
# clipped text or stretched picture at any of them, and the same layout as
# at 100 %.
#   screens_at_scale.sh SCREENSHOT_TOOL
set -euo pipefail
tool="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
failed=0
for scale in 1 1.25 1.5 2; do
  echo "== scale $scale"
  QT_SCALE_FACTOR=$scale "$tool" --check "$work/$scale" | grep -v '\.png$' || failed=1
  [ "$scale" = 1 ] || python3 "$here/tools/compare_layouts.py" "$work/1" "$work/$scale" || failed=1
done
exit $failed
