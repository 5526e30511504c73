#!/usr/bin/env python3
"""Draws the pictures of the chart-type buttons as 20 x 20 RGBA PNG files.

    gen_pictures.py <output folder>

icon1.png is a pair of candles (a rising one and a falling one) with dark-edged bodies, icon2.png a
price line. Both are
drawn by plain code on a 4x grid and averaged down, so the edges are smooth and the files are the
program's own and the same on every build.
"""
import os
import struct
import sys
import zlib

SIZE = 20
SCALE = 4
GREEN = (38, 166, 154)
RED = (239, 83, 80)
BLUE = (41, 98, 255)
EDGE = (30, 37, 48)


class Canvas:
    def __init__(self):
        n = SIZE * SCALE
        self.n = n
        self.px = [[None] * n for _ in range(n)]

    def rect(self, x0, y0, x1, y1, colour):
        """Fills [x0, x1) x [y0, y1) given in picture pixels."""
        for y in range(int(y0 * SCALE), int(y1 * SCALE)):
            for x in range(int(x0 * SCALE), int(x1 * SCALE)):
                if 0 <= x < self.n and 0 <= y < self.n:
                    self.px[y][x] = colour

    def line(self, points, width, colour):
        """A polyline of the given width through points given in picture pixels."""
        r = width * SCALE / 2.0
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            ax, ay, bx, by = ax * SCALE, ay * SCALE, bx * SCALE, by * SCALE
            dx, dy = bx - ax, by - ay
            length2 = dx * dx + dy * dy or 1.0
            for y in range(int(min(ay, by) - r) - 1, int(max(ay, by) + r) + 2):
                for x in range(int(min(ax, bx) - r) - 1, int(max(ax, bx) + r) + 2):
                    if not (0 <= x < self.n and 0 <= y < self.n):
                        continue
                    cx, cy = x + 0.5, y + 0.5
                    t = max(0.0, min(1.0, ((cx - ax) * dx + (cy - ay) * dy) / length2))
                    qx, qy = ax + t * dx - cx, ay + t * dy - cy
                    if qx * qx + qy * qy <= r * r:
                        self.px[y][x] = colour

    def rows(self):
        """The picture's rows as RGBA bytes, each pixel the average of its SCALE x SCALE cell."""
        out = []
        for y in range(SIZE):
            row = bytearray()
            for x in range(SIZE):
                cell = [self.px[y * SCALE + j][x * SCALE + i] for j in range(SCALE) for i in range(SCALE)]
                filled = [c for c in cell if c is not None]
                if not filled:
                    row += bytes((0, 0, 0, 0))
                    continue
                rgb = [sum(c[k] for c in filled) // len(filled) for k in range(3)]
                row += bytes(rgb + [255 * len(filled) // len(cell)])
            out.append(bytes(row))
        return out


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    data = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def candles():
    # The bodies have a dark edge, so that the candles read on a light toolbar as well as on a
    # dark one (there the colours carry them).
    c = Canvas()
    c.rect(5, 2, 6, 17, GREEN)  # rising candle: wick, then edged body
    c.rect(3, 6, 8, 14, EDGE)
    c.rect(3.75, 6.75, 7.25, 13.25, GREEN)
    c.rect(13, 3, 14, 18, RED)  # falling candle
    c.rect(11, 5, 16, 12, EDGE)
    c.rect(11.75, 5.75, 15.25, 11.25, RED)
    return c.rows()


def price_line():
    c = Canvas()
    c.line([(2, 15), (7, 9), (11, 12), (18, 4)], 2.0, BLUE)
    return c.rows()


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: gen_pictures.py <output folder>")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    write_png(os.path.join(folder, "icon1.png"), candles())
    write_png(os.path.join(folder, "icon2.png"), price_line())


if __name__ == "__main__":
    main()
