#!/usr/bin/env python3
"""Lists every include in src/ that points up: from a folder of the client to
one above it, or between the client and the privileged programs.

    tools/check_layers.py [SRC]      (default: the tree's src/)

The client's folders stand in floors, each including only its own floor and
those below:

    app > ui > controller > connection > engines, api, models
        > tunnel_protocol > core

The privileged program (service, the tunnel service of both platforms)
stands beside the client: it builds on core and tunnel_protocol alone, and
no folder of the client includes it. A folder of src/ that
has no place here is reported too, so that a new one is given its floor.
Prints each include that breaks this and exits 1; else says none does.
"""

import pathlib
import re
import sys

FLOORS = {
    "core": 1,
    "tunnel_protocol": 2,
    "api": 3,
    "engines": 3,
    "models": 3,
    "connection": 4,
    "controller": 5,
    "ui": 6,
    "app": 7,
}
PRIVILEGED = {"service"}
# What the privileged program may build on, besides itself.
PRIVILEGED_BASE = {"core", "tunnel_protocol"}
SOURCES = {".h", ".cpp", ".hpp", ".cc", ".in"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([A-Za-z0-9_]+)/')


def placed(folder):
    return folder in FLOORS or folder in PRIVILEGED


def fault(folder, included):
    """Why `folder` may not include `included`, or None when it may."""
    if folder in PRIVILEGED:
        if included in PRIVILEGED or included in PRIVILEGED_BASE:
            return None
        return "the privileged program includes the client's " + included
    if included in PRIVILEGED:
        return "the client includes the privileged " + included
    if FLOORS[included] > FLOORS[folder]:
        return f"floor {FLOORS[folder]} includes floor {FLOORS[included]}"
    return None


def upward_includes(src):
    found = []
    for path in sorted(src.rglob("*")):
        if not path.is_file() or path.suffix not in SOURCES:
            continue
        folder = path.relative_to(src).parts[0]
        if not placed(folder):
            found.append(f"{path.relative_to(src)}: {folder}/ has no floor")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or not (src / match.group(1)).is_dir():
                continue
            included = match.group(1)
            why = fault(folder, included) if placed(included) else f"{included}/ has no floor"
            if why:
                found.append(f"{path.relative_to(src)}:{number}: {line.strip()}  ({why})")
    return found


def main():
    root = pathlib.Path(__file__).resolve().parent.parent
    src = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else root / "src"
    found = upward_includes(src)
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} include(s) point up")
        return 1
    print("no include in src/ points up")
    return 0


if __name__ == "__main__":
    sys.exit(main())
