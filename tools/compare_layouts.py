#!/usr/bin/env python3
"""Sets two folders of screen layouts (the screenshot tool's --check
output, NAME.layout) side by side.

    tools/compare_layouts.py REFERENCE OTHER

A screen keeps its layout when the same widgets stand in the same places,
give or take 2 logical pixels (rasterisers round line heights differently
at 125 % or 150 %). Prints what moved and exits 1 when anything did.
"""

import pathlib
import sys

TOLERANCE = 2


def read(path):
    return [line.rsplit(" ", 4) for line in path.read_text().splitlines()]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    reference, other = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    moved = 0
    for left in sorted(reference.glob("*.layout")):
        right = other / left.name
        if not right.exists():
            print(f"{left.stem}: no layout in {other}")
            moved += 1
            continue
        a, b = read(left), read(right)
        if [w[0] for w in a] != [w[0] for w in b]:
            print(f"{left.stem}: other widgets are shown ({len(a)} against {len(b)})")
            moved += 1
            continue
        for x, y in zip(a, b):
            if max(abs(int(p) - int(q)) for p, q in zip(x[1:], y[1:])) > TOLERANCE:
                print(f"{left.stem}: {x[0]} at {' '.join(x[1:])} moved to {' '.join(y[1:])}")
                moved += 1
    print(f"{moved} difference(s) from {reference}")
    sys.exit(1 if moved else 0)


if __name__ == "__main__":
    main()
