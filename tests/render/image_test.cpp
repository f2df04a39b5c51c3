// The three image decoders on files made by the same libraries.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "nblib/base/colour.h"
#include "nblib/render/imagefile.h"
#include "tests/render/imagewriters.h"

namespace {

// One decode's outputs, released with the decoder's own call.
struct Decoded {
    enum Kind { kPng, kJpeg, kJp2 } kind;
    unsigned char* pixels = nullptr;
    int width = -1, height = -1, side = -1, alpha = -1;
    bool ok = false;

    Decoded(Kind k, char const* name) : kind(k)
    {
        unsigned long key = 0;
        switch (k) {
        case kPng: ok = EzPngLoadImage(name, &pixels, &width, &height, &side, &key, &alpha); break;
        case kJpeg: ok = EzJpegLoadImage(name, &pixels, &width, &height, &side); break;
        case kJp2: ok = EzJp2LoadImage(name, &pixels, &width, &height, &side, &alpha); break;
        }
    }
    ~Decoded()
    {
        switch (kind) {
        case kPng: EzPngFreeImage(pixels); break;
        case kJpeg: EzJpegFreeImage(pixels); break;
        case kJp2: EzJp2FreeImage(pixels); break;
        }
    }
    TColor32 At(int x, int y) const { return reinterpret_cast<TColor32 const*>(pixels)[y * side + x]; }
};

TBytes RgbaRows(int w, int h, unsigned int (*colourAt)(int, int))
{
    TBytes b;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned int c = colourAt(x, y);  // 0xAARRGGBB
            b.push_back((c >> 16) & 0xFF);
            b.push_back((c >> 8) & 0xFF);
            b.push_back(c & 0xFF);
            b.push_back(c >> 24);
        }
    return b;
}

unsigned int Pattern(int x, int y)
{
    return 0x80000000u | (static_cast<unsigned int>(x & 0xFF) << 16) | (static_cast<unsigned int>(y & 0xFF) << 8) | 0x33;
}

// Leaves a block of the given size on the heap filled with a pattern, so the
// next buffer of that size likely reuses it: margins must be cleared, not
// merely found clear in fresh memory.
void DirtyHeap(size_t bytes)
{
    void* block = malloc(bytes);
    ASSERT_NE(block, nullptr);
    memset(block, 0xA5, bytes);
    asm volatile("" : : "r"(block) : "memory");
    free(block);
}

class ImageFileTest : public ::testing::Test {
protected:
    TMemoryFiles mFiles;
};

}  // namespace

TEST_F(ImageFileTest, PngSidesAndPixels)
{
    struct Case {
        int w, h, side;
    } cases[] = {{300, 200, 512}, {1, 1, 1}, {2, 1, 2}, {64, 64, 64}, {65, 3, 128}};
    for (Case const& c : cases) {
        TPngSpec spec;
        spec.width = c.w;
        spec.height = c.h;
        spec.samples = RgbaRows(c.w, c.h, Pattern);
        mFiles.Add("img.png", MakePng(spec));
        DirtyHeap(static_cast<size_t>(c.side) * c.side * 4);
        Decoded d(Decoded::kPng, "img.png");
        ASSERT_TRUE(d.ok) << c.w << "x" << c.h;
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
        EXPECT_EQ(d.side, c.side);
        EXPECT_EQ(d.alpha, 1);
        for (int y = 0; y < d.side; ++y)
            for (int x = 0; x < d.side; ++x) {
                unsigned int want = (x < c.w && y < c.h) ? Pattern(x, y) : 0u;
                ASSERT_EQ(d.At(x, y).mValue, want) << x << "," << y << " of " << c.w << "x" << c.h;
            }
    }
}

TEST_F(ImageFileTest, PngFormatsAndAlphaFlag)
{
    // 16-bit grey with alpha: stripped to 8 bits, grey spread to r, g, b.
    TPngSpec grey;
    grey.width = 2;
    grey.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    grey.bitDepth = 16;
    grey.samples = {0x12, 0x00, 0x80, 0x00, 0xFE, 0x00, 0x40, 0x00};
    mFiles.Add("grey.png", MakePng(grey));
    {
        Decoded d(Decoded::kPng, "grey.png");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.alpha, 1);
        EXPECT_EQ(d.At(0, 0).mValue, 0x80121212u);
        EXPECT_EQ(d.At(1, 0).mValue, 0x40FEFEFEu);
    }

    // A palette with transparency reports alpha; RGB with a transparent
    // colour carries the transparency but reports none.
    TPngSpec palette;
    palette.width = 2;
    palette.colourType = PNG_COLOR_TYPE_PALETTE;
    palette.samples = {0, 1};
    palette.palette = {255, 0, 0, 0, 0, 255};
    palette.trns = {0, 255};
    mFiles.Add("pal.png", MakePng(palette));
    {
        Decoded d(Decoded::kPng, "pal.png");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.alpha, 1);
        EXPECT_EQ(d.At(0, 0).mValue, 0x00FF0000u);
        EXPECT_EQ(d.At(1, 0).mValue, 0xFF0000FFu);
    }
    TPngSpec rgb;
    rgb.width = 2;
    rgb.colourType = PNG_COLOR_TYPE_RGB;
    rgb.samples = {10, 20, 30, 40, 50, 60};
    rgb.trns = {10, 20, 30};
    mFiles.Add("rgb.png", MakePng(rgb));
    {
        Decoded d(Decoded::kPng, "rgb.png");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.alpha, 0);
        EXPECT_EQ(d.At(0, 0).mValue, 0x000A141Eu);
        EXPECT_EQ(d.At(1, 0).mValue, 0xFF28323Cu);
    }

    // A gamma chunk of 1/2.2 leaves the picture as it is.
    rgb.trns.clear();
    rgb.gamma = 1 / 2.2;
    mFiles.Add("gamma.png", MakePng(rgb));
    {
        Decoded d(Decoded::kPng, "gamma.png");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.At(1, 0).mValue, 0xFF28323Cu);
    }
}

TEST_F(ImageFileTest, JpegColourAndGrey)
{
    TBytes grey(8 * 8, 0x70);
    mFiles.Add("grey.jpg", MakeJpeg(8, 8, 1, grey));
    {
        Decoded d(Decoded::kJpeg, "grey.jpg");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.side, 8);
        EXPECT_EQ(d.At(3, 3).mValue, 0xFF707070u);
    }
    TBytes rgb;
    for (int i = 0; i < 24 * 10; ++i) {
        rgb.push_back(200);
        rgb.push_back(40);
        rgb.push_back(90);
    }
    mFiles.Add("rgb.jpg", MakeJpeg(24, 10, 3, rgb));
    DirtyHeap(32 * 32 * 4);
    Decoded d(Decoded::kJpeg, "rgb.jpg");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 24);
    EXPECT_EQ(d.height, 10);
    EXPECT_EQ(d.side, 32);
    TColor32 p = d.At(5, 5);
    EXPECT_EQ(p.Alpha(), 255);
    EXPECT_NEAR(p.Red(), 200, 3);
    EXPECT_NEAR(p.Green(), 40, 3);
    EXPECT_NEAR(p.Blue(), 90, 3);
    // Outside the picture the buffer is cleared: beside it and below it.
    EXPECT_EQ(d.At(30, 5).mValue, 0u);
    EXPECT_EQ(d.At(30, 30).mValue, 0u);
    EXPECT_EQ(d.At(5, 20).mValue, 0u);
}

TEST_F(ImageFileTest, Jp2ComponentsAlphaAndPadding)
{
    const int w = 5, h = 3;
    std::vector<int> r, g, b, a;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            r.push_back(x * 40);
            g.push_back(y * 80);
            b.push_back(7);
            a.push_back(100 + x);
        }
    for (bool codestream : {false, true}) {
        mFiles.Add("rgb.jp2", MakeJp2(w, h, {r, g, b}, 8, codestream, false, false));
        Decoded d(Decoded::kJp2, "rgb.jp2");
        ASSERT_TRUE(d.ok) << codestream;
        EXPECT_EQ(d.alpha, 0);
        EXPECT_EQ(d.side, 8);
        EXPECT_EQ(d.At(2, 1).mValue, TColor32(80, 80, 7, 255).mValue);
        // Column 4 repeats to the right edge, row 2 to the bottom.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(d.At(x, y).mValue, d.At(std::min(x, 4), std::min(y, 2)).mValue) << x << "," << y;
    }

    mFiles.Add("rgba.jp2", MakeJp2(w, h, {r, g, b, a}, 8, false, false, true));
    {
        Decoded d(Decoded::kJp2, "rgba.jp2");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.alpha, 1);
        EXPECT_EQ(d.At(3, 0).mValue, TColor32(120, 0, 7, 103).mValue);
    }

    mFiles.Add("grey.jp2", MakeJp2(w, h, {r}, 8, false, true, false));
    {
        Decoded d(Decoded::kJp2, "grey.jp2");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.alpha, 0);
        EXPECT_EQ(d.At(4, 0).mValue, TColor32(160, 160, 160, 255).mValue);
    }

    // Samples wider than 8 bits are scaled down to their top 8 bits.
    std::vector<int> deep(w * h, 0xABC);
    mFiles.Add("deep.jp2", MakeJp2(w, h, {deep, deep, deep}, 12, false, false, false));
    {
        Decoded d(Decoded::kJp2, "deep.jp2");
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.At(0, 0).mValue, 0xFFABABABu);
    }
}

// Damaged files of every kind fail with no buffer and leave the process
// running.
TEST_F(ImageFileTest, DamagedFilesFailCleanly)
{
    TPngSpec spec;
    spec.width = 40;
    spec.height = 40;
    spec.samples = RgbaRows(40, 40, Pattern);
    TBytes png = MakePng(spec);
    TBytes rgb(40 * 40 * 3, 128);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i * 7);
    TBytes jpeg = MakeJpeg(40, 40, 3, rgb);
    std::vector<int> plane(40 * 40, 9);
    TBytes jp2 = MakeJp2(40, 40, {plane, plane, plane}, 8, false, false, false);

    auto cut = [](TBytes b, size_t n) {
        b.resize(n);
        return b;
    };
    auto scramble = [](TBytes b, size_t from) {
        for (size_t i = from; i < b.size(); ++i)
            b[i] = static_cast<unsigned char>(b[i] ^ (0x5A + i));
        return b;
    };
    struct Case {
        char const* name;
        Decoded::Kind kind;
        TBytes bytes;
    } cases[] = {
        {"empty.png", Decoded::kPng, TBytes()},
        {"sig.png", Decoded::kPng, cut(png, 8)},
        {"header.png", Decoded::kPng, cut(png, 20)},
        {"data.png", Decoded::kPng, cut(png, png.size() / 2)},
        {"bad.png", Decoded::kPng, scramble(png, 16)},
        {"empty.jpg", Decoded::kJpeg, TBytes()},
        {"header.jpg", Decoded::kJpeg, cut(jpeg, 30)},
        {"bad.jpg", Decoded::kJpeg, scramble(jpeg, 2)},
        {"noise.jpg", Decoded::kJpeg, TBytes(300, 0x41)},
        {"empty.jp2", Decoded::kJp2, TBytes()},
        {"header.jp2", Decoded::kJp2, cut(jp2, 40)},
        {"data.jp2", Decoded::kJp2, cut(jp2, jp2.size() / 2)},
        {"bad.jp2", Decoded::kJp2, scramble(jp2, 12)},
    };
    for (Case& c : cases) {
        mFiles.Add(c.name, c.bytes);
        Decoded d(c.kind, c.name);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_EQ(d.pixels, nullptr) << c.name;
    }
    Decoded missing(Decoded::kPng, "missing.png");
    EXPECT_FALSE(missing.ok);
}

// A JPEG that ends inside its scan is completed and decodes what it has.
// The size marker is checked before the decoder reads the header: a stream
// claiming thousands of tiny tiles or a picture past the side limit would
// keep the decoder busy for seconds on the header alone.
TEST_F(ImageFileTest, Jp2SizeMarkerOutsideTheLimitsIsRefused)
{
    const int w = 80, h = 60;
    std::vector<int> grey(w * h, 9);
    TBytes const stream = MakeJp2(w, h, {grey}, 8, true, true, false);
    ASSERT_GE(stream.size(), 40u);
    ASSERT_EQ(stream[2], 0xFF);
    ASSERT_EQ(stream[3], 0x51);
    auto put32 = [](TBytes& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    };
    // After the marker and its length and capabilities: Xsiz at 8, Ysiz at 12,
    // the tile width and height at 24 and 28.
    struct Case {
        char const* what;
        size_t at;
        uint32_t value;
    } const cases[] = {
        {"1 x 1 tiles: 4800 of them", 24, 1},
        {"zero tile width", 24, 0},
        {"height past the limit", 12, 9000},
    };
    mFiles.Add("whole.j2k", stream);
    EXPECT_TRUE(Decoded(Decoded::kJp2, "whole.j2k").ok);
    for (Case const& c : cases) {
        TBytes bad = stream;
        put32(bad, c.at, c.value);
        if (c.at == 24)
            put32(bad, 28, c.value);
        mFiles.Add("bad.j2k", bad);
        EXPECT_FALSE(Decoded(Decoded::kJp2, "bad.j2k").ok) << c.what;
    }
}

TEST_F(ImageFileTest, JpegEndingEarlyKeepsWhatItHas)
{
    TBytes rgb(64 * 64 * 3, 90);
    for (size_t i = 64 * 3 * 8; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(i * 131);
    TBytes jpeg = MakeJpeg(64, 64, 3, rgb);
    jpeg.resize(jpeg.size() * 3 / 4);
    mFiles.Add("short.jpg", jpeg);
    Decoded d(Decoded::kJpeg, "short.jpg");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 64);
    EXPECT_NEAR(d.At(0, 0).Red(), 90, 3);
}

// Pictures beyond the size limit are refused before a buffer is made.
TEST_F(ImageFileTest, OversizedImagesRefused)
{
    TPngSpec wide;
    wide.width = 9000;
    wide.colourType = PNG_COLOR_TYPE_GRAY;
    wide.samples = TBytes(9000, 1);
    mFiles.Add("wide.png", MakePng(wide));
    mFiles.Add("wide.jpg", MakeJpeg(9000, 1, 1, TBytes(9000, 1)));
    std::vector<int> plane(9000, 1);
    mFiles.Add("wide.jp2", MakeJp2(9000, 1, {plane}, 8, false, true, false));
    EXPECT_FALSE(Decoded(Decoded::kPng, "wide.png").ok);
    EXPECT_FALSE(Decoded(Decoded::kJpeg, "wide.jpg").ok);
    EXPECT_FALSE(Decoded(Decoded::kJp2, "wide.jp2").ok);
}
