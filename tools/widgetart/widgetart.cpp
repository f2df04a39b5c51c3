// widgetart: draws the demo's widget pictures as PNG images.
//
//   widgetart OUTDIR   writes into OUTDIR:
//     button.png, button_down.png, button_over.png   160 x 40 button states
//     button_mask.png                                 80 x 20 click mask (half size)
//     rail_top.png, rail_mid.png, rail_bot.png        slider rail, 12 across
//     knob.png, knob_over.png                         20 x 24 slider knob
//     field.png                                       220 x 28 text field
//     panel.png                                       420 x 280 dialog panel
//     button_off.png                                  160 x 40 a button that cannot act yet
//     sheet.png                                       700 x 440 a full screen's panel
//     well.png                                        220 x 270 the sunken ground of a list
//
// Every picture is a rounded rectangle with a vertical gradient and a rim,
// computed here; nothing is read from elsewhere. A rail piece's height runs
// along the rail: the slider lays it sideways when it is horizontal.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "tools/anmtool/anmwrite.h"

namespace {

struct Rgb {
    double r, g, b;
};

unsigned char Byte(double v) {
    return static_cast<unsigned char>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

struct Style {
    Rgb top, bottom, rim;
    double radius;
    double rimWidth;
    double alpha;
    bool sidesOnly = false;  // a rim on the left and right edges only
};

// How far inside the rounded rectangle the pixel centre lies (negative
// outside), in pixels.
double Inside(int x, int y, int w, int h, double radius) {
    double const px = x + 0.5, py = y + 0.5;
    double const cx = std::clamp(px, radius, w - radius);
    double const cy = std::clamp(py, radius, h - radius);
    double const corner = radius - std::hypot(px - cx, py - cy);
    double const edge = std::min(std::min(px, w - px), std::min(py, h - py));
    return std::min(corner, edge);
}

// A w x h image whose pixels come from pixel(x, y, rgba).
template <class Pixel>
TToolImage Paint(int w, int h, Pixel pixel) {
    TToolImage img;
    img.width = w;
    img.height = h;
    img.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixel(x, y, &img.rgba[(static_cast<size_t>(y) * w + x) * 4]);
    return img;
}

TToolImage Draw(int w, int h, Style const& s) {
    return Paint(w, h, [&](int x, int y, unsigned char* p) {
        double const d = s.sidesOnly ? std::min(x + 0.5, w - x - 0.5) : Inside(x, y, w, h, s.radius);
        Rgb c = Mix(s.top, s.bottom, h > 1 ? static_cast<double>(y) / (h - 1) : 0.0);
        if (d < s.rimWidth) c = Mix(s.rim, c, std::clamp(d / s.rimWidth, 0.0, 1.0) * 0.3);
        p[0] = Byte(c.r);
        p[1] = Byte(c.g);
        p[2] = Byte(c.b);
        p[3] = Byte(std::clamp(d + 0.5, 0.0, 1.0) * s.alpha);
    });
}

// White where the button takes clicks, black (a hole) outside its rounded
// shape.
TToolImage Mask(int w, int h, double radius) {
    return Paint(w, h, [&](int x, int y, unsigned char* p) {
        p[0] = p[1] = p[2] = Inside(x, y, w, h, radius) > 0 ? 255 : 0;
        p[3] = 255;
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: widgetart OUTDIR\n");
        return 2;
    }
    std::string const dir = argv[1];
    Rgb const ember{0.55, 0.22, 0.08}, dusk{0.25, 0.08, 0.05}, amber{0.95, 0.62, 0.25};
    Rgb const glow{0.85, 0.40, 0.12}, coal{0.15, 0.05, 0.03}, pale{1.0, 0.85, 0.55};
    Rgb const ash{0.30, 0.17, 0.11}, dim{0.55, 0.40, 0.26}, soot{0.08, 0.03, 0.02};
    struct Out {
        char const* name;
        TToolImage image;
    } const outs[] = {
        {"button.png", Draw(160, 40, {ember, dusk, amber, 12, 2.5, 1})},
        {"button_down.png", Draw(160, 40, {dusk, ember, pale, 12, 2.5, 1})},
        {"button_over.png", Draw(160, 40, {glow, ember, pale, 12, 2.5, 1})},
        {"button_mask.png", Mask(80, 20, 6)},
        {"rail_top.png", Draw(12, 6, {coal, coal, amber, 5, 1.5, 1})},
        {"rail_mid.png", Draw(12, 8, {coal, coal, amber, 0, 1.5, 1, true})},
        {"rail_bot.png", Draw(12, 6, {coal, coal, amber, 5, 1.5, 1})},
        {"knob.png", Draw(20, 24, {amber, ember, pale, 6, 2, 1})},
        {"knob_over.png", Draw(20, 24, {pale, glow, pale, 6, 2, 1})},
        {"field.png", Draw(220, 28, {coal, dusk, amber, 5, 1.5, 1})},
        {"panel.png", Draw(420, 280, {dusk, coal, amber, 16, 3, 0.92})},
        {"button_off.png", Draw(160, 40, {ash, coal, dim, 12, 2.5, 1})},
        {"sheet.png", Draw(700, 440, {dusk, coal, amber, 18, 3, 1})},
        {"well.png", Draw(220, 270, {soot, coal, dim, 8, 1.5, 0.9})},
    };
    for (Out const& out : outs) {
        std::string const path = dir + "/" + out.name;
        if (!nbToolWritePng(path.c_str(), out.image)) {
            std::fprintf(stderr, "widgetart: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
