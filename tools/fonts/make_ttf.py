#!/usr/bin/python3
"""Turns the bundled web fonts into TrueType files every platform loads.

    tools/fonts/make_ttf.py FONT...      (WOFF or TTF; needs python3-fonttools)

Writes NAME.ttf beside each NAME.woff (a .ttf is rewritten in place) and
names every weight as one family. The web builds give each weight a family
of its own ("Poppins Medium"); Windows then finds no "Poppins" at weight
500, and falls back to another face. Here every file says:

    family (1)               Poppins          typographic family (16)  Poppins
    subfamily (2)            Regular or Bold  typographic style (17)   Medium
    full name (4)            Poppins Medium   PostScript name (6)      kept

and the weight class alone tells the weights apart, which is how both
Windows and fontconfig pick a face for a weight. Only the 400 face is
flagged Regular and only the 700 face Bold.
"""

import pathlib
import sys

from fontTools.ttLib import TTFont

STYLES = {300: "Light", 400: "Regular", 500: "Medium", 600: "SemiBold",
          700: "Bold", 800: "ExtraBold"}
REGULAR, BOLD, USE_TYPO_METRICS = 1 << 6, 1 << 5, 1 << 7


def family_of(font):
    full = font["name"].getDebugName(4) or font["name"].getDebugName(1)
    return full.split()[0]


def rename(font):
    weight = font["OS/2"].usWeightClass
    family, style = family_of(font), STYLES[weight]
    names = font["name"]
    names.removeNames(nameID=16)
    names.removeNames(nameID=17)
    for name_id, text in ((1, family), (2, "Bold" if weight == 700 else "Regular"),
                          (4, f"{family} {style}"), (16, family), (17, style)):
        names.setName(text, name_id, 3, 1, 0x409)
    selection = font["OS/2"].fsSelection & USE_TYPO_METRICS
    selection |= BOLD if weight == 700 else REGULAR if weight == 400 else 0
    font["OS/2"].fsSelection = selection
    font["head"].macStyle = 1 if weight == 700 else 0


def main(paths):
    for path in map(pathlib.Path, paths):
        font = TTFont(path)
        font.flavor = None
        rename(font)
        out = path.with_suffix(".ttf")
        font.save(out)
        print(out)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
