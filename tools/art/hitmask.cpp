// hitmask: the hit mask of a packed animation.
//
//   hitmask DESCRIPTION OUT.png [GROW]
//
// Reads the description (".xml" or ".anm") and its sheet, and writes frame
// 0's alpha as a white image of one frame's size; with GROW, every pixel
// takes the highest alpha within GROW pixels of it, so that an object drawn
// in thin strokes (a wire handle, a needle) is found by a click beside a
// stroke as well as on it. The engine centres such a
// mask on the animation's registration point, and draws every frame on its
// own one, so the mask lies over the frames only when all of them share the
// animation's point: a description where they differ is refused.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/anmtool/anmwrite.h"

namespace {

std::string Folder(std::string const& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Every pixel's alpha becomes the highest within a disc of `radius` pixels
// round it, inside the image.
void Grow(TToolImage* image, int radius)
{
    if (radius <= 0)
        return;
    int const w = image->width, h = image->height;
    std::vector<unsigned char> const alpha = [&] {
        std::vector<unsigned char> a(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = image->rgba[i * 4 + 3];
        return a;
    }();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char best = 0;
            for (int dy = -radius; dy <= radius; ++dy)
                for (int dx = -radius; dx <= radius; ++dx) {
                    int const sx = x + dx, sy = y + dy;
                    if (dx * dx + dy * dy > radius * radius || sx < 0 || sy < 0 || sx >= w || sy >= h)
                        continue;
                    best = std::max(best, alpha[static_cast<size_t>(sy) * static_cast<size_t>(w) + sx]);
                }
            image->rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + x) * 4 + 3] = best;
        }
}

}  // namespace

int main(int argc, char** argv)
{
    char const usage[] = "usage: hitmask DESCRIPTION OUT.png [GROW]\n"
                         "Writes the hit mask of a packed animation (its \".xml\" or \".anm\"\n"
                         "description and its sheet): frame 0's alpha as a white image of one\n"
                         "frame's size, grown by GROW pixels (0 to 32) all round when given. Every\n"
                         "frame and the animation must share one registration point (anmtool's\n"
                         "--reg and --origin).\n";
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 3 && argc != 4) {
        std::fputs(usage, stderr);
        return 2;
    }
    int grow = 0;
    if (argc == 4) {
        char* end = nullptr;
        long const value = std::strtol(argv[3], &end, 10);
        if (end == argv[3] || *end != '\0' || value < 0 || value > 32) {
            std::fprintf(stderr, "hitmask: GROW is a whole number from 0 to 32, not \"%s\"\n", argv[3]);
            return 2;
        }
        grow = static_cast<int>(value);
    }
    TAnimationDesc desc;
    if (!nbToolReadAnimation(argv[1], &desc) || desc.mFrames.empty()) {
        std::fprintf(stderr, "hitmask: %s is not an animation with frames\n", argv[1]);
        return 1;
    }
    // The fix differs: frames that agree need only the animation's point
    // moved to theirs; frames that disagree need one point of their own.
    TAnimFrame const& first = desc.mFrames[0];
    for (size_t i = 0; i < desc.mFrames.size(); ++i) {
        TAnimFrame const& f = desc.mFrames[i];
        if (f.mRegX != first.mRegX || f.mRegY != first.mRegY) {
            std::fprintf(stderr,
                         "hitmask: %s: frame %zu is registered at %d,%d, frame 0 at %d,%d; pack the frames with the "
                         "same --reg X,Y each and anmtool's --origin X,Y at that point\n",
                         argv[1], i, f.mRegX, f.mRegY, first.mRegX, first.mRegY);
            return 1;
        }
    }
    if (first.mRegX != desc.mRegX || first.mRegY != desc.mRegY) {
        std::fprintf(stderr,
                     "hitmask: %s: the frames are registered at %d,%d, the animation at %d,%d; pack them with "
                     "anmtool's --origin %d,%d\n",
                     argv[1], first.mRegX, first.mRegY, desc.mRegX, desc.mRegY, first.mRegX, first.mRegY);
        return 1;
    }
    TToolImage sheet;
    std::string sheetPath = Folder(argv[1]) + desc.mImageFile.c_str();
    if (!nbToolReadPng(sheetPath.c_str(), &sheet))
        return 1;
    TAnimFrame const& f = desc.mFrames[0];
    if (f.mX < 0 || f.mY < 0 || f.mW <= 0 || f.mH <= 0 || f.mX + f.mW > sheet.width || f.mY + f.mH > sheet.height) {
        std::fprintf(stderr, "hitmask: %s: frame 0 lies outside its sheet\n", argv[1]);
        return 1;
    }
    TToolImage mask;
    mask.width = f.mW;
    mask.height = f.mH;
    mask.rgba.assign(static_cast<size_t>(f.mW) * static_cast<size_t>(f.mH) * 4, 255);
    for (int y = 0; y < f.mH; ++y) {
        for (int x = 0; x < f.mW; ++x) {
            size_t from = (static_cast<size_t>(f.mY + y) * static_cast<size_t>(sheet.width) + (f.mX + x)) * 4;
            size_t to = (static_cast<size_t>(y) * static_cast<size_t>(f.mW) + x) * 4;
            mask.rgba[to + 3] = sheet.rgba[from + 3];
        }
    }
    Grow(&mask, grow);
    return nbToolWritePng(argv[2], mask) ? 0 : 1;
}
