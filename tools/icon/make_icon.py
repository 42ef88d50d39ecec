#!/usr/bin/env python3
"""Draws the Veltrad icon, two footprints on the dark panel colour, and writes it as a Windows
icon file with a 32 x 32 and a 16 x 16 image (32-bit colour with alpha), or as a PNG image of
one size for the Linux desktop entry.

    python3 tools/icon/make_icon.py src/resources/veltrad.ico
    python3 tools/icon/make_icon.py --png 256 dist/linux/veltrad-256.png

Plain Python, no image library: each pixel is the share of 8 x 8 sample points that fall inside
a footprint, blended between the two colours. The output is the same on every run.
"""

import struct
import sys
import zlib

BACKGROUND = (25, 25, 25)  # the panel colour 0x191919
FOOT = (0, 255, 255)  # cyan, the panel's highlight colour

# Shapes in a 32 x 32 unit square, y downwards: (centre x, centre y, radius x, radius y).
LEFT_FOOT = [
    (10.5, 21.0, 3.6, 6.2),  # sole
    (12.4, 12.6, 1.5, 1.6),  # big toe, on the inner side
    (9.8, 12.2, 1.1, 1.2),
    (7.8, 13.2, 1.0, 1.1),
]
RIGHT_SHIFT = (11.0, -7.0)  # the right foot is a step ahead


def shapes():
    result = list(LEFT_FOOT)
    dx, dy = RIGHT_SHIFT
    for cx, cy, rx, ry in LEFT_FOOT:
        # Mirrored about the sole's centre line, then moved a step ahead.
        mirrored_x = 2 * LEFT_FOOT[0][0] - cx
        result.append((mirrored_x + dx, cy + dy, rx, ry))
    return result


def inside(x, y):
    for cx, cy, rx, ry in shapes():
        if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
            return True
    return False


def render(size):
    """Rows of (r, g, b) from the top, size x size."""
    samples = 8
    scale = 32.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    hits += inside(x, y)
            share = hits / (samples * samples)
            row.append(
                tuple(round(b + (f - b) * share) for b, f in zip(BACKGROUND, FOOT)))
        rows.append(row)
    return rows


def icon_image(size):
    """One image of an icon file: a bitmap header, the colour rows bottom-up as BGRA, then the
    transparency mask (all opaque)."""
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(render(size)):
        for r, g, b in row:
            pixels += bytes((b, g, r, 255))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)
    return header + bytes(pixels) + mask


def icon_file(sizes):
    images = [icon_image(size) for size in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    for image in images:
        out += image
    return bytes(out)


def png_file(size):
    """An 8-bit RGB PNG: each row led by filter type 0, compressed at the highest level."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = bytearray()
    for row in render(size):
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) == 2:
        data = icon_file([32, 16])
    elif len(sys.argv) == 4 and sys.argv[1] == "--png" and sys.argv[2].isdigit():
        data = png_file(int(sys.argv[2]))
    else:
        sys.exit("usage: make_icon.py OUTPUT.ico | make_icon.py --png SIZE OUTPUT.png")
    with open(sys.argv[-1], "wb") as output:
        output.write(data)


if __name__ == "__main__":
    main()
