#!/usr/bin/env bash
# Fails when the code has a text the translation files do not list: a new
# text that nobody sent for translation (run `ninja update_translations`,
# then translate). A translation merely unfinished does not fail it.
#   translations_check.sh LUPDATE
set -euo pipefail
lupdate="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The same folders and options as the build's update_translations.
folders=()
for folder in api app connection controller core models ui; do folders+=("$here/src/$folder"); done
failed=0
for committed in "$here"/translations/brontavia_*.ts; do
  copy="$work/$(basename "$committed")"
  cp "$committed" "$copy"
  "$lupdate" -silent -no-obsolete -locations none -I "$here/src" "${folders[@]}" -ts "$copy"
  python3 - "$committed" "$copy" <<'PY' || failed=1
import sys, xml.etree.ElementTree as ET
def texts(path):
    found = set()
    for context in ET.parse(path).getroot().iter('context'):
        name = context.findtext('name') or ''
        for message in context.iter('message'):
            found.add((name, message.findtext('source') or ''))
    return found
missing = sorted(texts(sys.argv[2]) - texts(sys.argv[1]))
for context, source in missing:
    print(f'{sys.argv[1]}: no entry for {context}: "{source}"')
sys.exit(1 if missing else 0)
PY
done
[ $failed -eq 0 ] && echo "every text of the code is in the translation files"
exit $failed
