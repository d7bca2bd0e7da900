#!/usr/bin/env bash
# Every screen in the made-up language whose texts are 40 % longer, at
# 100 % and 150 %, and in each shipped translation: no clipped text, no
# letter the faces cannot draw.
#   screens_in_languages.sh SCREENSHOT_TOOL
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
failed=0
for run in pseudo:1 pseudo:1.5 de:1 es:1 fr:1; do
  language=${run%%:*} scale=${run##*:}
  echo "== $language at scale $scale"
  QT_SCALE_FACTOR=$scale "$tool" --check --language "$language" "$work/$language-$scale" | grep -v '\.png$' || failed=1
done
exit $failed
