#!/usr/bin/env python3
"""Paints the demo's location map and its journeys, and writes them as PNGs.

    make-map.py OUTDIR

Writes into OUTDIR:
  large.png            the whole country, 800 x 600: parchment, sea with
                       ripple lines, a coast, hills, forests, roads and the
                       nine locations
  regionNN.png         the journey to location NN + 1 (NN = 00 .. 08): the
                       large map painted again at twice the scale about that
                       location, so that the map's zoom hands over to it
                       without a jump, with a banner for the caption
  routeNN.png          the road of that journey alone, on a transparent
                       800 x 600 image, revealed by the map as the carriage
                       travels
  dot.png              the seal set on a finished location
  carriage.png         the travelling coach
  compass.png          the compass rose laid over the regional maps

The places of the locations are repeated in scripts/map.lua. Everything is
computed here from a fixed seed; nothing is read from elsewhere.
"""
import math
import os
import random
import struct
import sys
import zlib

W, H = 800, 600
ZOOM = 2.0
SEA_LEVEL = 0.0

# The nine locations (large-map pixels) and the landing place the journey to
# the first one starts from, out at sea.
LANDING = (30, 520)
LOCATIONS = [(150, 440), (250, 350), (350, 430), (420, 290), (530, 370),
             (560, 220), (670, 300), (640, 140), (730, 80)]

PARCHMENT = (236, 218, 172)
INK = (74, 46, 24)
ROAD = (122, 52, 28)


# --- PNG ---------------------------------------------------------------

def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, rgba):
    """rgba: a bytearray of width * height * 4 bytes."""
    stride = width * 4
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw.extend(rgba[y * stride:(y + 1) * stride])
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 6))
                  + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = bytearray(bytes(fill) * (width * height))

    def get(self, x, y):
        i = (y * self.w + x) * 4
        return self.px[i], self.px[i + 1], self.px[i + 2], self.px[i + 3]

    def blend(self, x, y, colour, alpha):
        """Lays colour over the pixel with the alpha (0..1)."""
        if not (0 <= x < self.w and 0 <= y < self.h) or alpha <= 0:
            return
        i = (y * self.w + x) * 4
        a = min(alpha, 1.0)
        da = self.px[i + 3] / 255.0
        oa = a + da * (1 - a)
        for c in range(3):
            under = self.px[i + c]
            self.px[i + c] = int(round((colour[c] * a + under * da * (1 - a)) / oa)) if oa > 0 else 0
        self.px[i + 3] = int(round(oa * 255))

    def disc(self, cx, cy, r, colour, alpha=1.0):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if d < r + 0.5:
                    self.blend(x, y, colour, alpha * min(1.0, r + 0.5 - d))

    def ring(self, cx, cy, r, width, colour, alpha=1.0):
        for y in range(int(cy - r - width - 1), int(cy + r + width + 2)):
            for x in range(int(cx - r - width - 1), int(cx + r + width + 2)):
                d = abs(math.hypot(x + 0.5 - cx, y + 0.5 - cy) - r)
                if d < width / 2 + 0.5:
                    self.blend(x, y, colour, alpha * min(1.0, width / 2 + 0.5 - d))

    def polygon(self, points, colour, alpha=1.0):
        ys = [p[1] for p in points]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            cuts = []
            for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    cuts.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            cuts.sort()
            for a, b in zip(cuts[::2], cuts[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self.blend(x, y, colour, alpha)

    def line(self, x0, y0, x1, y1, width, colour, alpha=1.0):
        steps = max(1, int(math.hypot(x1 - x0, y1 - y0) * 2))
        for s in range(steps + 1):
            t = s / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour, alpha)


# --- The land ------------------------------------------------------------

class Terrain:
    """A smooth height over the large map: sea below 0, land above."""

    GRID = 8  # large-map pixels between lattice points of the finest octave

    def __init__(self, seed):
        rnd = random.Random(seed)
        self.octaves = []
        for size, weight in ((160, 1.0), (80, 0.5), (40, 0.25), (20, 0.12), (10, 0.06)):
            cols, rows = W // size + 3, H // size + 3
            self.octaves.append((size, weight, cols, rows, [rnd.uniform(-1, 1) for _ in range(cols * rows)]))
        self.forest = random.Random(seed + 1)

    @staticmethod
    def smooth(t):
        return t * t * (3 - 2 * t)

    def noise(self, x, y):
        total = 0.0
        for size, weight, cols, rows, values in self.octaves:
            gx, gy = x / size, y / size
            ix, iy = int(math.floor(gx)), int(math.floor(gy))
            fx, fy = self.smooth(gx - ix), self.smooth(gy - iy)
            # The lattice repeats beyond its edges.
            x0, x1 = ix % cols, (ix + 1) % cols
            y0, y1 = (iy % rows) * cols, ((iy + 1) % rows) * cols
            a, b, c, d = values[y0 + x0], values[y0 + x1], values[y1 + x0], values[y1 + x1]
            total += weight * ((a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy)
        return total

    def height(self, x, y):
        # The land rises towards the north-east; the sea fills the south-west
        # corner and a bay; the locations stay on land.
        base = (x / W) * 0.9 + (1 - y / H) * 0.5 - 0.42
        h = base + self.noise(x, y) * 0.35
        for lx, ly in LOCATIONS:
            d = math.hypot(x - lx, y - ly)
            if d < 60:
                h = max(h, 0.08 * (1 - d / 60))
        return h


def terrain_colour(t, h, hx, hy, grain):
    """The painted colour of a point of height h with slope (hx, hy)."""
    if h < SEA_LEVEL:
        depth = min(1.0, -h / 0.45)
        shallow, deep = (150, 178, 170), (88, 122, 128)
        colour = [s + (d - s) * depth for s, d in zip(shallow, deep)]
        # Ripple lines following the coast, fading out to sea.
        band = (-h * 38.0) % 1.0
        if depth < 0.55 and band < 0.12:
            colour = [c * 0.82 for c in colour]
    else:
        lift = min(1.0, h / 0.6)
        low, mid, high = (176, 184, 120), (160, 150, 100), (150, 128, 100)
        if lift < 0.5:
            colour = [a + (b - a) * lift * 2 for a, b in zip(low, mid)]
        else:
            colour = [a + (b - a) * (lift - 0.5) * 2 for a, b in zip(mid, high)]
        # Light from the north-west on the hills.
        shade = max(-0.25, min(0.25, (hx + hy) * -18.0))
        colour = [c * (1 + shade) for c in colour]
    # Everything is painted on parchment.
    colour = [c * 0.72 + p * 0.28 for c, p in zip(colour, PARCHMENT)]
    return [max(0, min(255, int(c * grain))) for c in colour]


def paint_land(terrain, to_large, seed):
    """The map as seen through to_large (output pixel -> large-map point)."""
    canvas = Canvas(W, H, (0, 0, 0, 255))
    rnd = random.Random(seed)
    step = 4  # heights are read on a grid of output pixels and interpolated
    gw, gh = W // step + 2, H // step + 2
    heights = [0.0] * (gw * gh)
    for gy in range(gh):
        for gx in range(gw):
            lx, ly = to_large(gx * step, gy * step)
            heights[gy * gw + gx] = terrain.height(lx, ly)
    # The slope in large-map units, whatever the scale of this picture.
    x0, y0 = to_large(0, 0)
    x1, _ = to_large(step, 0)
    per_step = max(1e-6, x1 - x0)
    px = canvas.px
    for y in range(H):
        gy, fy = divmod(y, step)
        fy /= step
        for x in range(W):
            gx, fx = divmod(x, step)
            fx /= step
            i = gy * gw + gx
            a, b, c, d = heights[i], heights[i + 1], heights[i + gw], heights[i + gw + 1]
            h = (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy
            hx = ((b - a) * (1 - fy) + (d - c) * fy) / (step * per_step) * step
            hy = ((c - a) * (1 - fx) + (d - b) * fx) / (step * per_step) * step
            grain = 0.94 + rnd.random() * 0.08
            colour = terrain_colour(None, h, hx, hy, grain)
            # The coast: a dark inked line where the land meets the sea.
            if -0.012 < h < 0.012:
                colour = [int(c * 0.35 + i_ * 0.65) for c, i_ in zip(colour, INK)]
            # The paper darkens towards its edges.
            edge = min(x, y, W - 1 - x, H - 1 - y)
            if edge < 40:
                colour = [int(c * (0.78 + 0.22 * edge / 40)) for c in colour]
            j = (y * W + x) * 4
            px[j], px[j + 1], px[j + 2] = colour
    return canvas


def paint_forests(canvas, terrain, to_large, to_out, scale, seed):
    """Little inked trees on the middle heights."""
    rnd = random.Random(seed)
    for _ in range(900):
        lx, ly = rnd.uniform(0, W), rnd.uniform(0, H)
        h = terrain.height(lx, ly)
        if not (0.15 < h < 0.55) or terrain.noise(lx * 1.7 + 300, ly * 1.7) < 0.15:
            continue
        if any(math.hypot(lx - x, ly - y) < 28 for x, y in LOCATIONS):
            continue
        x, y = to_out(lx, ly)
        if not (-10 < x < W + 10 and -10 < y < H + 10):
            continue
        r = 3.2 * scale
        canvas.disc(x, y - r, r, (78, 98, 58))
        canvas.disc(x - r * 0.3, y - r * 1.3, r * 0.45, (120, 140, 84), 0.7)
        canvas.line(x, y - r * 0.2, x, y + r * 0.8, max(1.0, scale * 0.9), INK, 0.9)


def paint_hills(canvas, terrain, to_out, scale, seed):
    """Inked hill marks on the high ground."""
    rnd = random.Random(seed)
    for _ in range(500):
        lx, ly = rnd.uniform(0, W), rnd.uniform(0, H)
        h = terrain.height(lx, ly)
        if h < 0.42 or any(math.hypot(lx - x, ly - y) < 30 for x, y in LOCATIONS):
            continue
        x, y = to_out(lx, ly)
        if not (-20 < x < W + 20 and -20 < y < H + 20):
            continue
        r = (5 + 4 * min(1.0, (h - 0.42) * 3)) * scale
        canvas.polygon([(x - r, y), (x, y - r * 1.1), (x + r, y)], (150, 124, 92), 0.8)
        canvas.polygon([(x, y - r * 1.1), (x + r, y), (x + r * 0.2, y)], (104, 82, 60), 0.6)
        canvas.line(x - r, y, x, y - r * 1.1, max(1.0, 0.9 * scale), INK, 0.8)
        canvas.line(x, y - r * 1.1, x + r, y, max(1.0, 0.9 * scale), INK, 0.8)


def paint_border(canvas):
    for inset, width in ((10, 3), (17, 1)):
        for x in range(inset, W - inset):
            for k in range(width):
                canvas.blend(x, inset + k, INK, 0.85)
                canvas.blend(x, H - 1 - inset - k, INK, 0.85)
        for y in range(inset, H - inset):
            for k in range(width):
                canvas.blend(inset + k, y, INK, 0.85)
                canvas.blend(W - 1 - inset - k, y, INK, 0.85)


def road_points(a, b, bend):
    """A gently curving road from a to b (quadratic curve)."""
    mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
    dx, dy = b[0] - a[0], b[1] - a[1]
    cx, cy = mx - dy * bend, my + dx * bend
    length = math.hypot(dx, dy)
    n = max(8, int(length / 2))
    pts = []
    for s in range(n + 1):
        t = s / n
        pts.append(((1 - t) ** 2 * a[0] + 2 * (1 - t) * t * cx + t * t * b[0],
                    (1 - t) ** 2 * a[1] + 2 * (1 - t) * t * cy + t * t * b[1]))
    return pts


def journeys():
    """(from, to, bend) of the roads, journey NN leading to location NN + 1."""
    places = [LANDING] + LOCATIONS
    return [(places[i], places[i + 1], 0.18 if i % 2 else -0.16) for i in range(len(LOCATIONS))]


def paint_road(canvas, points, to_out, width, colour, dash, alpha=1.0):
    travelled = 0.0
    last = None
    for lx, ly in points:
        x, y = to_out(lx, ly)
        if last:
            travelled += math.hypot(x - last[0], y - last[1])
        last = (x, y)
        if dash and (travelled // dash) % 3 == 2:
            continue
        canvas.disc(x, y, width / 2, colour, alpha)


def paint_place(canvas, x, y, scale, number):
    """A little town: houses with red roofs; the last location a keep."""
    s = scale
    if number == len(LOCATIONS):
        canvas.polygon([(x - 7 * s, y + 6 * s), (x + 7 * s, y + 6 * s), (x + 7 * s, y - 10 * s),
                        (x - 7 * s, y - 10 * s)], (214, 200, 168))
        for k in (-7, -2, 3):
            canvas.polygon([(x + k * s, y - 10 * s), (x + (k + 3) * s, y - 10 * s), (x + (k + 3) * s, y - 13 * s),
                            (x + k * s, y - 13 * s)], (214, 200, 168))
        canvas.polygon([(x - 2 * s, y + 6 * s), (x + 2 * s, y + 6 * s), (x + 2 * s, y), (x - 2 * s, y)], INK)
        canvas.line(x + 5 * s, y - 13 * s, x + 5 * s, y - 22 * s, max(1, s), INK)
        canvas.polygon([(x + 5 * s, y - 22 * s), (x + 12 * s, y - 19 * s), (x + 5 * s, y - 16 * s)], (186, 40, 32))
        return
    for dx, dy, k in ((-6, 2, 1.0), (5, 0, 0.85), (0, -6, 0.75)):
        hx, hy, k = x + dx * s, y + dy * s, k * s
        canvas.polygon([(hx - 5 * k, hy + 4 * k), (hx + 5 * k, hy + 4 * k), (hx + 5 * k, hy - 2 * k),
                        (hx - 5 * k, hy - 2 * k)], (224, 210, 178))
        canvas.polygon([(hx - 6.5 * k, hy - 2 * k), (hx + 6.5 * k, hy - 2 * k), (hx, hy - 8 * k)], (172, 52, 36))
        canvas.line(hx - 5 * k, hy + 4 * k, hx + 5 * k, hy + 4 * k, max(1, 0.8 * s), INK, 0.8)


def paint_ship(canvas, x, y, s):
    canvas.polygon([(x - 12 * s, y), (x + 12 * s, y), (x + 8 * s, y + 6 * s), (x - 8 * s, y + 6 * s)], (96, 62, 36))
    canvas.line(x, y, x, y - 20 * s, max(1, s), INK)
    canvas.polygon([(x + 1 * s, y - 19 * s), (x + 11 * s, y - 4 * s), (x + 1 * s, y - 4 * s)], (240, 232, 210))


def paint_map(terrain, to_large, to_out, scale, seed):
    canvas = paint_land(terrain, to_large, seed)
    paint_hills(canvas, terrain, to_out, scale, seed + 3)
    paint_forests(canvas, terrain, to_large, to_out, scale, seed + 7)
    for a, b, bend in journeys()[1:]:
        paint_road(canvas, road_points(a, b, bend), to_out, 2.2 * scale, ROAD, 0, 0.55)
    sx, sy = to_out(*LANDING)
    paint_ship(canvas, sx, sy, scale)
    for number, (lx, ly) in enumerate(LOCATIONS, 1):
        x, y = to_out(lx, ly)
        paint_place(canvas, x, y, scale, number)
    return canvas


def paint_banner(canvas):
    """A parchment ribbon at the top for the journey's caption."""
    x0, x1, y0, y1 = 200, 600, 36, 84
    for y in range(y0, y1):
        for x in range(x0, x1):
            canvas.blend(x, y, (244, 230, 192), 0.92)
    for end, sign in ((x0, -1), (x1, 1)):
        canvas.polygon([(end, y0 + 8), (end + sign * 34, y0 + 8), (end + sign * 22, (y0 + y1) / 2 + 4),
                        (end + sign * 34, y1 + 8), (end, y1 + 8)], (214, 192, 140))
    for y in (y0, y1 - 1):
        canvas.line(x0, y, x1, y, 2, INK, 0.9)


# --- Small pictures ------------------------------------------------------

def paint_dot():
    c = Canvas(20, 20)
    c.disc(10, 10, 8.5, (120, 20, 20))
    c.disc(10, 10, 6.5, (178, 36, 30))
    c.disc(8, 8, 2.2, (236, 140, 120), 0.8)
    return c


def paint_carriage():
    c = Canvas(120, 80)
    body = (118, 34, 30)
    trim = (212, 170, 80)
    # The coach: a rounded body on springs, a roof with luggage, a window.
    c.polygon([(18, 24), (96, 24), (102, 34), (100, 56), (14, 56), (12, 34)], body)
    c.polygon([(14, 20), (100, 20), (96, 26), (18, 26)], (60, 30, 22))
    c.polygon([(30, 10), (80, 10), (84, 20), (26, 20)], (140, 110, 70))
    c.line(30, 14, 80, 14, 1.2, INK, 0.8)
    c.polygon([(36, 30), (60, 30), (60, 46), (36, 46)], (236, 214, 150))
    c.line(48, 30, 48, 46, 1.5, INK)
    c.line(12, 52, 102, 52, 2, trim)
    c.line(18, 27, 96, 27, 1.5, trim)
    c.polygon([(66, 30), (88, 30), (88, 50), (66, 50)], (96, 26, 24))
    c.disc(86, 40, 1.6, trim)
    # The lantern.
    c.line(104, 30, 110, 26, 1.5, INK)
    c.disc(111, 24, 3, (250, 210, 110))
    # Wheels with spokes.
    for wx, r in ((30, 15), (88, 13)):
        wy = 79 - r - 1
        for k in range(8):
            angle = k * math.pi / 4
            c.line(wx, wy, wx + math.cos(angle) * r, wy + math.sin(angle) * r, 1.6, (70, 44, 24))
        c.ring(wx, wy, r - 1, 3, (60, 36, 20))
        c.disc(wx, wy, 2.5, trim)
    return c


def paint_compass():
    c = Canvas(120, 120)
    cx = cy = 60
    c.disc(cx, cy, 40, (244, 230, 192), 0.75)
    c.ring(cx, cy, 40, 2, INK, 0.9)
    c.ring(cx, cy, 33, 1, INK, 0.6)
    for k in range(8):
        angle = k * math.pi / 4 - math.pi / 2
        long_ = 52 if k % 2 == 0 else 30
        tip = (cx + math.cos(angle) * long_, cy + math.sin(angle) * long_)
        left = (cx + math.cos(angle - 0.5) * 8, cy + math.sin(angle - 0.5) * 8)
        right = (cx + math.cos(angle + 0.5) * 8, cy + math.sin(angle + 0.5) * 8)
        c.polygon([left, tip, (cx, cy)], (186, 40, 32) if k == 0 else INK, 0.95)
        c.polygon([(cx, cy), tip, right], (236, 200, 150) if k == 0 else (150, 120, 90), 0.95)
    c.disc(cx, cy, 3, (212, 170, 80))
    return c


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    terrain = Terrain(1723)

    def identity(x, y):
        return x, y

    large = paint_map(terrain, identity, identity, 1.0, 5)
    paint_border(large)
    write_png(os.path.join(out, "large.png"), W, H, large.px)

    for number, (a, b, bend) in enumerate(journeys()):
        cx, cy = LOCATIONS[number]

        def to_large(x, y, cx=cx, cy=cy):
            return cx + (x - cx) / ZOOM, cy + (y - cy) / ZOOM

        def to_out(x, y, cx=cx, cy=cy):
            return cx + (x - cx) * ZOOM, cy + (y - cy) * ZOOM

        region = paint_map(terrain, to_large, to_out, ZOOM, 5)
        paint_border(region)
        paint_banner(region)
        write_png(os.path.join(out, "region%02d.png" % number), W, H, region.px)

        route = Canvas(W, H)
        points = road_points(a, b, bend)
        paint_road(route, points, to_out, 9, (250, 240, 210), 0, 0.7)
        paint_road(route, points, to_out, 6, ROAD, 14)
        write_png(os.path.join(out, "route%02d.png" % number), W, H, route.px)

    for name, canvas in (("dot", paint_dot()), ("carriage", paint_carriage()), ("compass", paint_compass())):
        write_png(os.path.join(out, name + ".png"), canvas.w, canvas.h, canvas.px)


if __name__ == "__main__":
    main()
