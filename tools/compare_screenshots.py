#!/usr/bin/env python3
"""Compares two folders of screenshots pixel for pixel.

    tools/compare_screenshots.py BEFORE AFTER
    tools/compare_screenshots.py --share LINUX WINDOWS

Every PNG in BEFORE must exist in AFTER with the same size and the same
pixels. Prints one line per picture and exits 1 when any differs.

With --share it only reports: for each picture, the share of pixels in
which some colour differs by more than 10 % of its range. Two platforms'
font rasterisers never agree on glyph edges, so a few per cent is normal;
a share well above the others points at a screen to look at. Reads the
PNGs the screenshot tool writes (8 bits per channel, grey, RGB or RGBA, not
interlaced) with the standard library alone.
"""

import pathlib
import struct
import sys
import zlib

CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def unfilter(data, width, height, bpp):
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = data[pos], bytearray(data[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            corner = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 0xFF
        rows.append(bytes(line))
        prev = line
    return rows


def read_png(path):
    blob = path.read_bytes()
    if blob[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        body = blob[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in CHANNELS or interlace:
        raise ValueError(f"{path}: depth {depth}, colour type {colour}, interlace {interlace} not read here")
    return width, height, colour, zlib.decompress(idat)


def pixels(path):
    """Rows of (r, g, b) bytes."""
    width, height, colour, data = read_png(path)
    channels = CHANNELS[colour]
    rows = unfilter(data, width, height, channels)
    if colour in (2, 6):
        return width, height, [bytes(b for i, b in enumerate(row) if i % channels < 3) for row in rows]
    return width, height, [bytes(v for v in row[::channels] for _ in range(3)) for row in rows]


def share(linux, windows):
    rows = []
    for left in sorted(linux.glob("*.png")):
        right = windows / left.name
        if not right.exists():
            rows.append((left.name, "missing"))
            continue
        w1, h1, a = pixels(left)
        w2, h2, b = pixels(right)
        if (w1, h1) != (w2, h2):
            rows.append((left.name, f"{w1}x{h1} against {w2}x{h2}"))
            continue
        differing = 0
        for row1, row2 in zip(a, b):
            if row1 == row2:
                continue
            for x in range(0, len(row1), 3):
                if (abs(row1[x] - row2[x]) > 25 or abs(row1[x + 1] - row2[x + 1]) > 25
                        or abs(row1[x + 2] - row2[x + 2]) > 25):
                    differing += 1
        rows.append((left.name, f"{100.0 * differing / (w1 * h1):.1f} %"))
    width = max(len(name) for name, _ in rows) if rows else 0
    for name, result in rows:
        print(f"{name:<{width}}  {result}")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--share":
        share(pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3]))
        return
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    before, after = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    differing = 0
    for old in sorted(before.glob("*.png")):
        new = after / old.name
        if not new.exists():
            print(f"{old.name}: missing after")
            differing += 1
            continue
        w1, h1, c1, data1 = read_png(old)
        w2, h2, c2, data2 = read_png(new)
        if (w1, h1, c1) != (w2, h2, c2):
            print(f"{old.name}: {w1}x{h1} (colour type {c1}) before, {w2}x{h2} (colour type {c2}) after")
            differing += 1
            continue
        # The same filtered stream is the same picture; otherwise undo the
        # filters (the encoder may have chosen others) and compare rows.
        changed = 0
        if data1 != data2:
            rows1 = unfilter(data1, w1, h1, CHANNELS[c1])
            rows2 = unfilter(data2, w2, h2, CHANNELS[c2])
            changed = sum(a != b for a, b in zip(rows1, rows2))
        print(f"{old.name}: {'identical' if changed == 0 else f'{changed} of {h1} rows differ'}")
        differing += changed != 0
    print(f"{differing} picture(s) differ")
    sys.exit(1 if differing else 0)


if __name__ == "__main__":
    main()
