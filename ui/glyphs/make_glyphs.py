#!/usr/bin/env python3
"""Draws the two speed-button pictures as 32 x 16 bitmaps with 4 bits per
pixel and the standard 16-colour palette: the enabled image on the left, the
disabled one on the right. The lower-left pixel holds the background colour,
which the window draws transparent. Run it again after changing a drawing:

    python3 make_glyphs.py      # writes folder.bmp and disk.bmp here
"""
import struct

PALETTE = [  # the 16 standard colours, in bitmap order
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, OLIVE, PURPLE, SILVER, GRAY, RED, YELLOW, WHITE = 0, 3, 5, 7, 8, 9, 11, 15

# An open folder: its back (B) in a yellow-and-white check, its front flap
# (F) in a yellow-and-silver check, a black outline (K).
FOLDER = """
................
................
................
.KKKKK..........
KBBBBBK.........
KBBBBBBKKKKKKK..
KBBBBBBBBBBBBK..
KBBBBBBBBBBBBK..
KBBBBKKKKKKKKKKK
KBBBKFFFFFFFFFFK
KBBKFFFFFFFFFFK.
KBKFFFFFFFFFFK..
KKFFFFFFFFFFK...
KKKKKKKKKKKK....
................
................
"""

# A floppy disk: black body (K), white label (W) with a red strip (R) along
# its top edge, a silver shutter (S) with a black slot at the bottom.
DISK = """
................
.KKKKKKKKKKKKK..
.KRRRRRRRRRRRKK.
.KWWWWWWWWWWWKK.
.KWWWWWWWWWWWKK.
.KWWWWWWWWWWWKK.
.KWWWWWWWWWWWKK.
.KWWWWWWWWWWWKK.
.KKKKKKKKKKKKKK.
.KKKKKKKKKKKKKK.
.KKKSSSSSSSSKKK.
.KKKSSKKSSSSKKK.
.KKKSSKKSSSSKKK.
.KKKSSKKSSSSKKK.
..KKKKKKKKKKKKK.
................
"""


def rows(art):
    lines = art.strip().splitlines()
    assert len(lines) == 16 and all(len(l) == 16 for l in lines), art
    return lines


def enabled(art, background):
    def colour(ch, x, y):
        check = (x + y) % 2 == 0
        return {
            '.': background, 'K': BLACK, 'W': WHITE, 'R': RED, 'S': SILVER,
            'B': YELLOW if check else WHITE,
            'F': YELLOW if check else SILVER,
        }[ch]
    return [[colour(ch, x, y) for x, ch in enumerate(line)]
            for y, line in enumerate(rows(art))]


def disabled(art, background):
    """The outline in grey with a white shadow one pixel down and right."""
    lines = rows(art)
    out = [[background] * 16 for _ in range(16)]
    for y, line in enumerate(lines):
        for x, ch in enumerate(line):
            if ch == 'K' and x + 1 < 16 and y + 1 < 16:
                out[y + 1][x + 1] = WHITE
    for y, line in enumerate(lines):
        for x, ch in enumerate(line):
            if ch == 'K':
                out[y][x] = GRAY
    return out


def write_bmp(path, art, background):
    left, right = enabled(art, background), disabled(art, background)
    pixels = [left[y] + right[y] for y in range(16)]
    assert pixels[15][0] == background
    data = bytearray()
    for row in reversed(pixels):  # bottom-up
        for x in range(0, 32, 2):
            data.append(row[x] << 4 | row[x + 1])
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(palette)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, 32, 16, 1, 4, 0, len(data),
                       3780, 3780, 16, 0)
    with open(path, 'wb') as f:
        f.write(header + info + palette + data)


write_bmp('folder.bmp', FOLDER, PURPLE)
write_bmp('disk.bmp', DISK, OLIVE)
