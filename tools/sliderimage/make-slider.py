#!/usr/bin/env python3
"""Draws the demo's slider images and writes them as 8-bit RGBA PNGs.

    make-slider.py OUTDIR

Writes railtop.png, railmiddle.png, railbottom.png (a rounded groove 12
pixels wide in a clear strip as wide as the knob is high, so the slider's
window holds the whole knob; drawn upright: the slider turns it for a
horizontal rail) and thumb.png, thumbdown.png, thumbover.png (a 36 x 28
knob in three shades).
Everything is computed here; nothing is read from elsewhere.
"""
import os
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write(path, width, height, pixel):
    rows = []
    for y in range(height):
        row = bytearray([0])
        for x in range(width):
            row.extend(pixel(x, y))
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
           chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


RAIL_W = 28
GROOVE = (58, 36, 22, 235)
EDGE = (150, 96, 48, 255)


def groove(x, y, height, cap):
    """One rail piece: dark groove with a bright edge; cap rounds an end."""
    dx = x - (RAIL_W - 1) / 2.0
    if cap is not None:
        cy = 5.5 if cap == "top" else height - 6.5
        if (cap == "top" and y < cy) or (cap == "bottom" and y > cy):
            d = (dx * dx + (y - cy) ** 2) ** 0.5
            if d > 6:
                return (0, 0, 0, 0)
            return EDGE if d > 4.5 else GROOVE
    if abs(dx) > 6:
        return (0, 0, 0, 0)
    return EDGE if abs(dx) > 4.5 else GROOVE


def knob(shade):
    def pixel(x, y):
        dx, dy = (x - 17.5) / 18.0, (y - 13.5) / 14.0
        d = (dx * dx + dy * dy) ** 0.5
        if d > 1.0:
            return (0, 0, 0, 0)
        light = 1.0 - 0.35 * d - 0.2 * dy
        r, g, b = (int(min(255, c * light)) for c in shade)
        return (r, g, b, 255) if d < 0.9 else (60, 30, 10, 255)
    return pixel


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "railtop.png"), RAIL_W, 8, lambda x, y: groove(x, y, 8, "top"))
    write(os.path.join(out, "railmiddle.png"), RAIL_W, 4, lambda x, y: groove(x, y, 4, None))
    write(os.path.join(out, "railbottom.png"), RAIL_W, 8, lambda x, y: groove(x, y, 8, "bottom"))
    write(os.path.join(out, "thumb.png"), 36, 28, knob((222, 176, 98)))
    write(os.path.join(out, "thumbdown.png"), 36, 28, knob((176, 120, 60)))
    write(os.path.join(out, "thumbover.png"), 36, 28, knob((255, 214, 130)))


if __name__ == "__main__":
    main()
