#!/usr/bin/env python3
"""Draws the program's five icons into src/res: 32-bit colour images of every size from 16 to 64
pixels that the common display scalings (100% to 200%) ask for."""
import os
import struct

RES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "res")


def bitmap(size, pixel):
    """One icon image: a BITMAPINFOHEADER, bottom-up BGRA rows and an AND mask that is set
    where the image is clear (a disabled button draws its icon greyed from the mask)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    mask = bytearray()
    mask_row = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(size):
            r, g, b, a = pixel(x / size, y / size)
            rows += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(rows) + bytes(mask)


SIZES = (32, 16, 20, 24, 40, 48, 64)


def icon(pixel):
    images = [bitmap(s, pixel) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(SIZES, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(images)


CLEAR = (0, 0, 0, 0)


def app(x, y):
    # Three stacked slices joining into one block: the parts of a file becoming one.
    if 0.12 <= x <= 0.88:
        for i, top in enumerate((0.12, 0.40, 0.68)):
            if top <= y <= top + 0.2:
                shade = 70 + 50 * i
                return (30, shade, 200, 255)
    return CLEAR


def arrow(up):
    def draw(x, y):
        yy = y if up else 1 - y
        if yy < 0.55 and abs(x - 0.5) <= (yy - 0.1) * 0.9 and yy > 0.1:
            return (40, 120, 40, 255)
        if 0.55 <= yy <= 0.9 and 0.38 <= x <= 0.62:
            return (40, 120, 40, 255)
        return CLEAR
    return draw


def sort(x, y):
    # Three bars of growing length.
    for i, top in enumerate((0.15, 0.42, 0.69)):
        if top <= y <= top + 0.16 and 0.12 <= x <= 0.12 + 0.25 * (i + 1):
            return (60, 60, 160, 255)
    return CLEAR


def browse(x, y):
    # Three dots in a row: the button that opens a folder browser.
    for cx in (0.2, 0.5, 0.8):
        if (x - cx) ** 2 + (y - 0.55) ** 2 <= 0.11 ** 2:
            return (40, 40, 40, 255)
    return CLEAR


for name, draw in (("app", app), ("up", arrow(True)), ("down", arrow(False)), ("sort", sort),
                   ("browse", browse)):
    with open(os.path.join(RES, name + ".ico"), "wb") as f:
        f.write(icon(draw))
