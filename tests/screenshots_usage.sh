#!/usr/bin/env bash
# The screenshot tool's command line: --help prints its usage and draws
# nothing; an option it does not know is refused, never taken for the
# output folder's name.
#   screenshots_usage.sh SCREENSHOT_TOOL
set -euo pipefail
tool="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
export QT_QPA_PLATFORM=offscreen
failed=0
"$tool" --help >help.txt 2>&1 || { echo "--help failed"; failed=1; }
grep -q '^usage: brontavia-screenshots ' help.txt || { echo "--help printed no usage line"; failed=1; }
for wrong in "--langauge de" "--helpme" "--language xx out" "one two"; do
  # shellcheck disable=SC2086 # each case is several words on purpose
  if "$tool" $wrong >out.txt 2>&1; then echo "accepted: $wrong"; failed=1; fi
  grep -q '^usage: ' out.txt || { echo "no usage line for: $wrong"; failed=1; }
done
rm -f help.txt out.txt
if [ -n "$(ls -A)" ]; then echo "left behind: $(ls -A)"; failed=1; fi
exit $failed
