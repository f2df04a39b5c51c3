// Fonts made by mvc4conv from DejaVu, drawn by our rasteriser, against
// FreeType's own unhinted anti-aliased rendering of the TrueType file.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "nblib/render/minivecdraw.h"
#include "nblib/render/mvecfont.h"
#include "nblib/render/texture.h"
#include "tests/render/renderfixture.h"

namespace {

// Mean difference allowed over a glyph's box, as a share of full coverage,
// by size. Our rasteriser samples 4 x 4 points a pixel, at the top of each
// quarter row, and a run covers both its end columns (a quarter pixel more
// than the exact width of every stem); FreeType measures exact areas. At
// 12 pixels a stem is barely more than one pixel wide, so that quarter is a
// larger share of it.
double MeanTolerance(int pixels)
{
    return pixels <= 12 ? 0.07 : pixels <= 24 ? 0.045 : 0.03;
}

std::unique_ptr<TMvecFont> LoadFont(char const* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* image = new unsigned char[bytes.size()];
    std::copy(bytes.begin(), bytes.end(), image);
    return std::make_unique<TMvecFont>(image, bytes.size());
}

class DejaVuTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        mFont = LoadFont(NB_BIN_DIR "/assets/fonts/default.mvec");
        ASSERT_TRUE(mFont) << "the build makes assets/fonts/default.mvec";
        ASSERT_EQ(FT_Init_FreeType(&mLibrary), 0);
        ASSERT_EQ(FT_New_Face(mLibrary, NB_DEJAVU_DIR "/DejaVuSans.ttf", 0, &mFace), 0);
    }
    void TearDown() override
    {
        if (mFace)
            FT_Done_Face(mFace);
        if (mLibrary)
            FT_Done_FreeType(mLibrary);
        RenderTest::TearDown();
    }

    struct Comparison {
        double mean = 1;  // mean difference over the box, 0..1
        int holes = 0;    // pixels FreeType fills (3/4 or more) that we leave (1/4 or less)
        int blots = 0;    // and the other way round
        int inked = 0;    // pixels we drew
    };

    Comparison Compare(unsigned long code, int pixels)
    {
        Comparison result;
        int index = mFont->GetGlyphIndex(code);
        EXPECT_GE(index, 0);
        if (index < 0)
            return result;
        int size = pixels * 2 + 8;
        int ox = 4, oy = pixels + 4;

        auto texture = TTexture::Create(static_cast<unsigned int>(size), static_cast<unsigned int>(size), true);
        TNbMiniVecDraw draw;
        draw.SetColor(1, TColor{1, 1, 1, 1}, 1.0f);
        draw.mNoBlend = true;
        draw.mScaleX = draw.mScaleY = 4.0f * pixels / 100.0f;
        draw.Start(static_cast<float>(ox), static_cast<float>(oy), texture);
        draw.DrawGlyph(*mFont, index, 0, 0);
        draw.Stop();
        std::vector<int> ours(static_cast<size_t>(size) * size, 0);
        TColor32* texels = nullptr;
        unsigned int pitch = 0;
        EXPECT_TRUE(texture->Lock(&texels, &pitch));
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                ours[y * size + x] = texels[y * pitch + x].Alpha();
        texture->Unlock();

        FT_Set_Pixel_Sizes(mFace, 0, static_cast<FT_UInt>(pixels));
        EXPECT_EQ(FT_Load_Char(mFace, code, FT_LOAD_NO_HINTING | FT_LOAD_RENDER), 0);
        FT_Bitmap const& bitmap = mFace->glyph->bitmap;
        std::vector<int> theirs(ours.size(), 0);
        int left = ox + mFace->glyph->bitmap_left;
        int top = oy - mFace->glyph->bitmap_top;
        for (unsigned int row = 0; row < bitmap.rows; ++row)
            for (unsigned int col = 0; col < bitmap.width; ++col) {
                int x = left + static_cast<int>(col), y = top + static_cast<int>(row);
                if (x >= 0 && y >= 0 && x < size && y < size)
                    theirs[y * size + x] = bitmap.buffer[row * bitmap.pitch + col];
            }

        // The glyph's box and a pixel around it.
        int x0 = std::max(left - 1, 0), y0 = std::max(top - 1, 0);
        int x1 = std::min(left + static_cast<int>(bitmap.width) + 1, size);
        int y1 = std::min(top + static_cast<int>(bitmap.rows) + 1, size);
        double sum = 0;
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                int a = ours[y * size + x], b = theirs[y * size + x];
                sum += std::abs(a - b);
                ++count;
                result.holes += b >= 192 && a <= 64;
                result.blots += a >= 192 && b <= 64;
            }
        for (int v : ours)
            result.inked += v > 0;
        result.mean = count ? sum / count / 255.0 : 1;
        return result;
    }

    std::unique_ptr<TMvecFont> mFont;
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
};

TEST_F(DejaVuTest, MatchesFreeTypeRendering)
{
    // Round and busy shapes, accents, and the glyphs whose contours overlap
    // (cedillas and ogoneks, which the converter spreads over two layers).
    unsigned long const codes[] = {'O', '@', 0xDF, 0xE9, '%', 0xC7, 0xE7, 0x119, 0x15E, 0x15F, 0x172};
    for (int pixels : {12, 24, 48}) {
        for (unsigned long code : codes) {
            SCOPED_TRACE(testing::Message() << "U+" << std::hex << code << std::dec << " at " << pixels << " px");
            Comparison c = Compare(code, pixels);
            EXPECT_LT(c.mean, MeanTolerance(pixels));
            EXPECT_EQ(c.holes, 0);
            EXPECT_EQ(c.blots, 0);
            EXPECT_GT(c.inked, pixels / 2);
            if (std::getenv("NB_GLYPH_REPORT"))
                std::printf("U+%04lX %2d px: mean difference %.2f %%\n", code, pixels, c.mean * 100);
        }
    }
}

TEST_F(DejaVuTest, OverlappingContoursSitOnTwoLayers)
{
    // The cedilla's contour overlaps the letter's: a second fill layer.
    for (unsigned long code : {0xE7ul, 0xC7ul}) {
        int index = mFont->GetGlyphIndex(code);
        ASSERT_GE(index, 0);
        unsigned char const* p = mFont->GetGlyphData(index);
        size_t n = mFont->GetGlyphDataSize(index);
        bool layered = false;
        for (size_t pos = 0; pos < n && p[pos] != TMvecFont::kOpEnd;
             pos += static_cast<size_t>(TMvecFont::OpcodeLength(p[pos]))) {
            ASSERT_GT(TMvecFont::OpcodeLength(p[pos]), 0);
            layered |= p[pos] == TMvecFont::kOpLayer;
        }
        EXPECT_TRUE(layered) << std::hex << code;
    }
}

} // namespace
