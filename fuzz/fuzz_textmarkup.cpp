// Lays out arbitrary bytes as marked-up text on the synthetic box font (with
// its fallback font), then picks, rolls over and measures the result. The
// first two bytes choose the box width and the alignment flags.
#include <cstddef>
#include <cstdint>

#include "tests/render/textfonts.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool const served = (textfonts::ServeFonts(), true);
    (void)served;
    if (size < 2)
        return 0;
    unsigned int const width = data[0];
    unsigned int const flags = data[1] & 15;
    str text(reinterpret_cast<char const*>(data + 2), static_cast<unsigned long>(size - 2));
    TTextGraphic* g = TTextGraphic::Create(text, width, 120, flags, "fonts/box.mvec", 20, TColor{1, 1, 1, 1});
    for (int y = -10; y < 140; y += 7) {
        for (int x = -10; x < static_cast<int>(width) + 10; x += 5) {
            TPoint p{x, y};
            g->Pick(p, 2);
            g->Rollover(&p, 0);
        }
    }
    g->Rollover(nullptr, 0);
    TRect bounds;
    g->GetTextBounds(&bounds, 1.5f);
    g->mScroll = static_cast<float>(g->GetMaxScroll(1.0f, 3));
    g->Pick(TPoint{10, 10}, 0);
    g->SetRotation(33, 5, 5);
    g->SetFont("fonts/default.mvec");
    TTextGraphic::Destroy(g);
    return 0;
}
