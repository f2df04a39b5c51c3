#!/usr/bin/env python3
"""Draws the demo's sliding dialog panel and writes it as an 8-bit RGBA PNG.

    make-dialog.py OUT.png

A dark panel with rounded corners, a warm gold rim and a soft glow inside
the rim, lighter towards the top. Everything is computed here; nothing is
read from elsewhere.
"""
import math
import os
import struct
import sys
import zlib

WIDTH = 400
HEIGHT = 220
RADIUS = 18
RIM = 4


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def edge_distance(x, y):
    """Distance from the pixel centre into the rounded rectangle (negative outside)."""
    px, py = x + 0.5, y + 0.5
    cx = min(max(px, RADIUS), WIDTH - RADIUS)
    cy = min(max(py, RADIUS), HEIGHT - RADIUS)
    if (cx, cy) != (px, py):
        return RADIUS - math.hypot(px - cx, py - cy)
    return min(px, py, WIDTH - px, HEIGHT - py)


def colour(x, y):
    d = edge_distance(x, y)
    if d <= 0:
        return (0, 0, 0, 0)
    coverage = min(1.0, d)
    if d < RIM:
        r, g, b = 214, 160, 70
    elif d < RIM + 10:
        # The glow fades from the rim into the fill.
        t = (d - RIM) / 10.0
        r, g, b = (int(120 - 70 * t), int(70 - 40 * t), int(30 - 14 * t))
    else:
        shade = 1.0 - 0.35 * (y / HEIGHT)
        r, g, b = int(58 * shade), int(34 * shade), int(20 * shade)
    return (r, g, b, int(240 * coverage))


def main():
    out = sys.argv[1]
    if os.path.dirname(out):
        os.makedirs(os.path.dirname(out), exist_ok=True)
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])  # filter: none
        for x in range(WIDTH):
            row.extend(colour(x, y))
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) +
           chunk(b"IEND", b""))
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
