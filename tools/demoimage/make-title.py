#!/usr/bin/env python3
"""Draws the demo's title picture and writes it as an 8-bit RGB PNG.

    make-title.py OUT.png [WIDTH HEIGHT]

The picture: a dusk sky fading from deep blue to amber, a low sun and a row
of hills. Everything is computed here; nothing is read from elsewhere.
"""
import math
import struct
import sys
import zlib


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def pixel(x, y, w, h):
    sky_top, sky_low = (20, 30, 80), (235, 150, 60)
    colour = mix(sky_top, sky_low, y / (h - 1))
    # The sun, low in the sky.
    sx, sy, r = w * 0.68, h * 0.62, h * 0.16
    d = math.hypot(x - sx, y - sy)
    if d < r:
        colour = mix((255, 230, 150), colour, (d / r) ** 4)
    # Two rows of hills in front of it.
    far = h * 0.72 + math.sin(x / w * 5.0) * h * 0.06
    near = h * 0.82 + math.sin(x / w * 9.0 + 1.3) * h * 0.05
    if y > near:
        colour = (30, 45, 35)
    elif y > far:
        colour = (55, 70, 60)
    return colour


def main():
    out = sys.argv[1]
    w = int(sys.argv[2]) if len(sys.argv) > 2 else 320
    h = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    rows = bytearray()
    for y in range(h):
        rows.append(0)  # no filter
        for x in range(w):
            rows.extend(pixel(x, y, w, h))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(rows), 9))
    png += chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
