#!/usr/bin/python3
"""Turns the bundled web fonts into TrueType files every platform loads.

    tools/fonts/make_ttf.py FONT...      (WOFF or TTF; needs python3-fonttools)

Writes NAME.ttf beside each NAME.woff (a .ttf is rewritten in place).

Names. Windows' GDI groups faces into families of at most four styles
(regular, italic, bold, bold italic); asked for another weight in such a
family, it takes one of those four: "Poppins" at 600 comes out Bold. So,
as the upstream fonts do, every weight other than 400 and 700 is a family
of its own by its legacy name, and the application asks for
"Poppins SemiBold" to get 600 (theme.cpp):

    family (1)  Poppins SemiBold    subfamily (2)  Regular    full (4)  Poppins SemiBold

(400 and 700 are "Poppins" Regular and Bold.) There are no typographic
names (16, 17) that would gather all weights as "Poppins": Wine's GDI
reads those, and then draws a Bold request with the SemiBold face. Weight
classes and style flags stay as upstream made them.
"""

import pathlib
import sys

from fontTools.ttLib import TTFont

STYLES = {300: "Light", 400: "Regular", 500: "Medium", 600: "SemiBold",
          700: "Bold", 800: "ExtraBold"}


def rename(font):
    names = font["name"]
    weight = font["OS/2"].usWeightClass
    family, style = names.getDebugName(4).split()[0], STYLES[weight]
    legacy = family if weight in (400, 700) else f"{family} {style}"
    for name_id, text in ((1, legacy), (2, "Bold" if weight == 700 else "Regular"),
                          (4, f"{family} {style}")):
        names.setName(text, name_id, 3, 1, 0x409)
    names.removeNames(nameID=16)
    names.removeNames(nameID=17)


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
