#!/usr/bin/env python3
"""Draws the backdrop of the demo's title screen as an 8-bit RGB PNG.

    make-backdrop.py OUT.png

800 x 600 of black. The title screen lays it under everything, so that the
whole window is painted in every frame and nothing of an earlier frame (a
pointer drawn there, say) shows around the title picture.
"""
import os
import struct
import sys
import zlib

WIDTH = 800
HEIGHT = 600


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1]
    if os.path.dirname(out):
        os.makedirs(os.path.dirname(out), exist_ok=True)
    row = b"\x00" + b"\x00\x00\x00" * WIDTH  # filter: none, then black pixels
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row * HEIGHT, 9)) +
           chunk(b"IEND", b""))
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
