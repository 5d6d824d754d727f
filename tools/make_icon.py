#!/usr/bin/env python3
"""Draws the program's icon (resource 128) and writes it as an icon file.

One 100 x 100 image, 32 bits a pixel (blue, green, red, alpha): a sheet of paper
with lines of text of uneven length, and a blue arrow that turns back to the start
of the next line, for re-breaking lines. Run from the top of the repository:

    python3 tools/make_icon.py app/res/Tolvern.ico
"""
import struct
import sys

SIZE = 100
SAMPLES = 4  # samples a pixel in each direction, for smooth edges

PAPER = (250, 250, 246)
EDGE = (120, 120, 130)
INK = (70, 70, 80)
ARROW = (30, 110, 210)
SHADOW = (0, 0, 0)


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def inside_arrow(x, y):
    """A hook: down the right margin, then left along a line, with a head pointing left."""
    width = 5.0
    # Vertical stroke.
    if 74 <= x <= 74 + width and 34 <= y <= 62:
        return True
    # Horizontal stroke.
    if 40 <= x <= 79 and 58 <= y <= 58 + width:
        return True
    # Head: a triangle with its point at (28, 60.5).
    if 28 <= x <= 44:
        half = (x - 28) * 0.75
        return abs(y - 60.5) <= half
    return False


# Lines of text: (y, start x, end x); uneven ends before the arrow re-breaks them.
TEXT_LINES = [(24, 22, 66), (34, 22, 58), (44, 22, 68), (70, 22, 62), (80, 22, 50)]


def colour_at(x, y):
    """Colour and coverage (0..1) of one sample point."""
    if inside_arrow(x, y):
        return ARROW, 1.0
    if inside_rounded_rect(x, y, 14, 10, 84, 92, 6):
        if not inside_rounded_rect(x, y, 16, 12, 82, 90, 5):
            return EDGE, 1.0
        for line_y, start, end in TEXT_LINES:
            if start <= x <= end and line_y <= y <= line_y + 3.5:
                return INK, 1.0
        return PAPER, 1.0
    if inside_rounded_rect(x - 3, y - 3, 14, 10, 84, 92, 6):
        return SHADOW, 0.25
    return None, 0.0


def pixel(px, py):
    r = g = b = a = 0.0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            colour, cover = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES)
            if colour is None:
                continue
            r += colour[0] * cover
            g += colour[1] * cover
            b += colour[2] * cover
            a += cover
    n = SAMPLES * SAMPLES
    if a == 0:
        return (0, 0, 0, 0)
    # Colour not premultiplied: divide by the coverage, alpha by the sample count.
    return (round(r / a), round(g / a), round(b / a), round(255 * a / n))


def icon_file():
    rows = []
    for py in reversed(range(SIZE)):  # bitmaps run bottom up
        row = bytearray()
        for px in range(SIZE):
            r, g, b, a = pixel(px, py)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    colour = b"".join(rows)
    mask_row = ((SIZE + 31) // 32) * 4
    mask = bytes(mask_row * SIZE)  # all zero: the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    with open(sys.argv[1], "wb") as out:
        out.write(icon_file())


if __name__ == "__main__":
    main()
