// fireflyframes: draws the frames of the demo's firefly, a small dark
// insect with a glowing tail whose wings beat once over the loop, as PNG
// images for anmtool to pack.
//
//   fireflyframes OUTDIR COUNT SIZE   writes OUTDIR/firefly_00.png ... (COUNT
//                                     frames of SIZE x SIZE pixels)
//
// The wings are two translucent ellipses above the body whose span follows
// the beat; the tail's glow swells a little with it, so the loop has no jump.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/anmtool/anmwrite.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Colour {
    double r, g, b, a;
};

// Paints c over the pixel (straight alpha, "over").
void Over(unsigned char* p, Colour const& c)
{
    double const da = p[3] / 255.0;
    double const a = c.a + da * (1.0 - c.a);
    if (a <= 0)
        return;
    double const rgb[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i) {
        double const d = p[i] / 255.0;
        double const v = (rgb[i] * c.a + d * da * (1.0 - c.a)) / a;
        p[i] = static_cast<unsigned char>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
    }
    p[3] = static_cast<unsigned char>(std::clamp(a, 0.0, 1.0) * 255.0 + 0.5);
}

// Coverage of the ellipse at (cx, cy) with radii rx, ry turned by angle, with
// a one-pixel soft edge.
double Ellipse(double x, double y, double cx, double cy, double rx, double ry, double angle)
{
    double const c = std::cos(angle), s = std::sin(angle);
    double const dx = x - cx, dy = y - cy;
    double const u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
    double const d = std::sqrt(u * u + v * v);
    return std::clamp((1.0 - d) * std::min(rx, ry), 0.0, 1.0);
}

TToolImage DrawFrame(int size, int index, int count)
{
    TToolImage img;
    img.width = img.height = size;
    img.rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
    double const beat = 0.5 + 0.5 * std::cos(2.0 * kPi * index / count);  // 1 open, 0 closed
    double const k = size / 48.0;
    double const cx = size / 2.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            unsigned char* p = &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + x) * 4];
            double const px = x + 0.5, py = y + 0.5;
            // The tail's glow, under everything.
            double const gd = std::hypot(px - cx, py - 33 * k) / (9 * k * (0.9 + 0.15 * beat));
            double const glow = std::exp(-gd * gd * 1.5);
            Over(p, Colour{1.0, 0.95, 0.45, std::min(1.0, glow * 1.1)});
            // Wings: open wide at the top of the beat, folded along the body at its bottom.
            for (int side = -1; side <= 1; side += 2) {
                double const angle = side * (0.25 + 0.9 * beat);
                double const wx = cx + side * (4 + 7 * beat) * k;
                double const cover = Ellipse(px, py, wx, 18 * k, 10 * k, 5 * k, angle);
                Over(p, Colour{0.80, 0.88, 1.0, 0.55 * cover});
            }
            // Head and body.
            Over(p, Colour{0.18, 0.12, 0.10, Ellipse(px, py, cx, 13 * k, 3.5 * k, 3.5 * k, 0)});
            Over(p, Colour{0.25, 0.17, 0.12, Ellipse(px, py, cx, 22 * k, 4 * k, 7 * k, 0)});
            // The glowing tail.
            Over(p, Colour{1.0, 1.0, 0.7, Ellipse(px, py, cx, 32 * k, 4.5 * k, 5.5 * k, 0)});
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: fireflyframes OUTDIR COUNT SIZE\n");
        return 2;
    }
    int const count = std::atoi(argv[2]);
    int const size = std::atoi(argv[3]);
    if (count < 1 || count > 99 || size < 16 || size > 512) {
        std::fprintf(stderr, "fireflyframes: COUNT 1 to 99, SIZE 16 to 512\n");
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/firefly_%02d.png", i);
        if (!nbToolWritePng((std::string(argv[1]) + name).c_str(), DrawFrame(size, i, count)))
            return 1;
    }
    return 0;
}
