#!/usr/bin/env python3
"""Writes the chart watermark logo, resources/logo1.ico: three candles in a ring, drawn here
pixel by pixel (48 and 128 px, 32-bit BMP entries). Run once when the picture changes."""

import math
import struct
import sys


def render(size):
    """RGBA rows, top first."""
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]
    c = (size - 1) / 2.0
    outer, inner = size * 0.48, size * 0.40
    ring = (38, 90, 160)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c)
            if inner <= d <= outer:
                px[y][x] = ring + (255,)
    # Candles: (centre x, wick top, body top, body bottom, wick bottom) as shares of the size.
    candles = [
        (0.32, 0.30, 0.40, 0.66, 0.74, (46, 160, 90)),
        (0.50, 0.22, 0.28, 0.52, 0.62, (46, 160, 90)),
        (0.68, 0.34, 0.42, 0.60, 0.78, (200, 60, 60)),
    ]
    half_body = max(2, int(size * 0.06))
    half_wick = max(0, int(size * 0.01))
    for cx, wt, bt, bb, wb, colour in candles:
        x0 = int(cx * size)
        for y in range(int(wt * size), int(wb * size)):
            for x in range(x0 - half_wick, x0 + half_wick + 1):
                px[y][x] = colour + (255,)
        for y in range(int(bt * size), int(bb * size)):
            for x in range(x0 - half_body, x0 + half_body + 1):
                px[y][x] = colour + (255,)
    return px


def bmp_entry(size):
    px = render(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((b, g, r, a)) for row in reversed(px) for (r, g, b, a) in row)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # all visible: the alpha channel decides
    return header + pixels + mask


def main(path):
    sizes = [48, 128]
    images = [bmp_entry(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/logo1.ico")
