#!/usr/bin/env python3
"""Draws the demo's "Paused" sign and writes it as an 8-bit RGBA PNG.

    make-paused.py OUT.png

White letters from a small built-in 5 x 7 pixel font, scaled up, on a
translucent dark box. Everything is computed here; nothing is read from
elsewhere.
"""
import struct
import sys
import zlib

GLYPHS = {
    "P": ["####.", "#...#", "#...#", "####.", "#....", "#....", "#...."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "s": [".....", ".....", ".####", "#....", ".###.", "....#", "####."],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "d": ["....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"],
}
TEXT = "Paused"
SCALE = 6
PAD = 4 * SCALE


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    out = sys.argv[1]
    cols = len(TEXT) * 6 - 1
    width = cols * SCALE + 2 * PAD
    height = 7 * SCALE + 2 * PAD
    box = (20, 20, 30, 190)
    ink = (255, 255, 255, 255)
    rows = []
    for y in range(height):
        row = bytearray([0])  # filter: none
        for x in range(width):
            gx, gy = (x - PAD) // SCALE, (y - PAD) // SCALE
            colour = box
            if 0 <= gy < 7 and 0 <= gx < cols and gx % 6 < 5:
                if GLYPHS[TEXT[gx // 6]][gy][gx % 6] == "#":
                    colour = ink
            row.extend(colour)
        rows.append(bytes(row))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
