// particleart: draws the demo's particle textures and writes them as RGBA
// PNG files.
//
//     particleart ember OUT.png [SIDE]
//
// ember: a small glowing spark, white-hot in the middle and soft at the
// edge; its colour comes from the particles that use it. Everything is
// computed here; nothing is read from elsewhere.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Alpha of the spark at distance d (0 at the centre, 1 at the edge): a
// bright core and a falling glow.
double EmberAlpha(double d)
{
    if (d >= 1.0)
        return 0.0;
    double const glow = std::pow(1.0 - d, 2.2);
    double const core = d < 0.25 ? 1.0 - d / 0.25 : 0.0;
    return std::fmin(1.0, glow + 0.5 * core);
}

bool WriteEmber(char const* out, int side)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(side) * static_cast<size_t>(side) * 4);
    double const centre = (side - 1) / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            double const d = std::hypot(x - centre, y - centre) / (side / 2.0);
            unsigned char* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(side) + static_cast<size_t>(x)) * 4];
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<unsigned char>(std::lround(EmberAlpha(d) * 255.0));
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(side);
    image.height = static_cast<png_uint_32>(side);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, out, 0, rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "particleart: cannot write %s: %s\n", out, image.message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], "ember") != 0) {
        std::fprintf(stderr, "usage: particleart ember OUT.png [SIDE]\n");
        return 2;
    }
    int const side = argc > 3 ? std::atoi(argv[3]) : 16;
    if (side < 2 || side > 1024) {
        std::fprintf(stderr, "particleart: side must be 2 to 1024\n");
        return 2;
    }
    return WriteEmber(argv[2], side) ? 0 : 1;
}
