// emberframes: draws the frames of the demo's ember, a soft glowing spark
// that flickers, as PNG images for anmtool to pack.
//
//   emberframes OUTDIR COUNT SIZE   writes OUTDIR/ember_00.png ... (COUNT
//                                   frames of SIZE x SIZE pixels)
//
// Each frame is a hot white-yellow core fading through orange to a dim red
// rim, with soft edges (alpha falls off like a
// Gaussian). The core's size and heat swell and ebb once over the loop, and
// two small hot spots circle it, so the frames cycle without a jump.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/anmtool/anmwrite.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

unsigned char Byte(double v)
{
    return static_cast<unsigned char>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5);
}

TToolImage DrawFrame(int size, int index, int count)
{
    TToolImage img;
    img.width = img.height = size;
    img.rgba.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    double phase = 2.0 * kPi * index / count;
    double centre = (size - 1) / 2.0;
    double radius = size / 2.0;
    // The glow breathes; the core's heat follows it.
    double glow = 0.30 + 0.04 * std::sin(phase);
    double heat = 0.85 + 0.15 * std::sin(phase + 0.6);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            double dx = (x - centre) / radius, dy = (y - centre) / radius;
            double d2 = dx * dx + dy * dy;
            double intensity = heat * std::exp(-d2 / (2.0 * glow * glow));
            // A faint halo around the core.
            intensity += 0.3 * std::exp(-d2 / (2.0 * 0.55 * 0.55));
            // Two hot spots orbiting the core, half a turn apart.
            for (int s = 0; s < 2; ++s) {
                double a = phase + s * kPi;
                double sx = 0.15 * std::cos(a), sy = 0.15 * std::sin(a);
                double e2 = (dx - sx) * (dx - sx) + (dy - sy) * (dy - sy);
                intensity += 0.2 * std::exp(-e2 / 0.02);
            }
            intensity = std::min(intensity, 1.2);
            // Colour by heat: red at the rim, orange, then yellow-white.
            double r = std::min(1.0, 0.55 + intensity);
            double g = std::clamp(intensity * 1.1 - 0.15, 0.0, 1.0);
            double b = std::clamp(intensity * 1.4 - 0.9, 0.0, 1.0);
            // Soft edge: nothing reaches the frame's border.
            double edge = std::clamp((1.0 - std::sqrt(d2)) * 3.0, 0.0, 1.0);
            double alpha = std::min(1.0, intensity * 1.3) * edge;
            unsigned char* p = &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + x) * 4];
            p[0] = Byte(r);
            p[1] = Byte(g);
            p[2] = Byte(b);
            p[3] = Byte(alpha);
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: emberframes OUTDIR COUNT SIZE\n");
        return 2;
    }
    int count = std::atoi(argv[2]);
    int size = std::atoi(argv[3]);
    if (count < 1 || count > 99 || size < 4 || size > 512) {
        std::fprintf(stderr, "emberframes: COUNT 1 to 99, SIZE 4 to 512\n");
        return 2;
    }
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/ember_%02d.png", i);
        if (!nbToolWritePng((std::string(argv[1]) + name).c_str(), DrawFrame(size, i, count)))
            return 1;
    }
    return 0;
}
