#!/usr/bin/env python3
"""Draws the demo's mouse pointer and its shadow as 8-bit RGBA PNGs.

    make-cursor.py ARROW.png SHADOW.png

An arrow with its tip at the top-left pixel: a light fill with a dark
outline, and the same shape in translucent black for the shadow. Everything
is computed here; nothing is read from elsewhere.
"""
import struct
import sys
import zlib

SIZE = 24
# The arrow: a triangle from the tip (0, 0) down the left edge, with a tail.
ROWS = 20


def inside(x, y):
    if y < 0 or y >= ROWS:
        return False
    if y < 15:
        return 0 <= x <= y * 0.62
    # The tail, leaning right.
    tail = (y - 15) * 0.5
    return 3 + tail <= x <= 6 + tail


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(path, pixel):
    raw = b""
    for y in range(SIZE):
        raw += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(SIZE))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def arrow(x, y):
    if inside(x, y):
        edge = not all(inside(x + dx, y + dy) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        return (40, 24, 10, 255) if edge else (255, 236, 190, 255)
    return (0, 0, 0, 0)


def shadow(x, y):
    return (0, 0, 0, 110) if inside(x, y) else (0, 0, 0, 0)


def main():
    write(sys.argv[1], arrow)
    write(sys.argv[2], shadow)


if __name__ == "__main__":
    main()
