// The vector font reader: metrics derived from the glyph table, lookups,
// and images that are short, lie about their size or point outside.
#include <gtest/gtest.h>

#include <memory>

#include "nblib/render/builtinfont.h"
#include "nblib/render/mvecfont.h"
#include "tests/render/mvecbuilder.h"

namespace {

std::vector<TestGlyph> MetricGlyphs()
{
    TestGlyph w{'W', 1, 90, -70, 0, 95, TestProgram().Region().Rect(1, -70, 90, 0).End().bytes};
    TestGlyph y{'y', 0, 50, -50, 20, 55};
    TestGlyph underscore{'_', 0, 50, 25, 30, 50};
    TestGlyph tall{0x100, 0, 50, -100, 0, 60};
    TestGlyph deep{0x101, 0, 50, -10, 40, 60};
    return {w, y, underscore, tall, deep};
}

TEST(MvecFont, MetricsFollowTheTable)
{
    std::unique_ptr<TMvecFont> font(NewMvecFont(BuildMvecImage(MetricGlyphs())));
    ASSERT_EQ(font->GetGlyphCount(), 5);
    // The underscore's deeper bottom is left out of the descent.
    EXPECT_FLOAT_EQ(font->GetDescent(), 20);
    EXPECT_FLOAT_EQ(font->GetAscent(), 70);
    EXPECT_FLOAT_EQ(font->GetLinePercent(), 0.8f);
    EXPECT_FLOAT_EQ(font->GetLeading(true), 16.875f);
    EXPECT_FLOAT_EQ(font->GetLeading(false), 5.625f);
    EXPECT_FLOAT_EQ(font->GetLeading(true) + font->GetLeading(false), 22.5f);
    EXPECT_FLOAT_EQ(font->GetGlyphScaleY(font->GetGlyphIndex(0x100)), 86.875f / 100);
    // 40 below the baseline against room for 20 + 5.625.
    EXPECT_FLOAT_EQ(font->GetGlyphScaleY(font->GetGlyphIndex(0x101)), 25.625f / 40);
    EXPECT_FLOAT_EQ(font->GetGlyphScaleY(font->GetGlyphIndex('W')), 1.0f);
    EXPECT_FALSE(font->GetForceBold());
    EXPECT_FLOAT_EQ(font->GetBoldScale(), 1.0f);

    int w = font->GetGlyphIndex('W');
    EXPECT_FLOAT_EQ(font->GetGlyphMinX(w), 1);
    EXPECT_FLOAT_EQ(font->GetGlyphMaxX(w), 90);
    EXPECT_FLOAT_EQ(font->GetGlyphAdvance(w), 95);
    ASSERT_NE(font->GetGlyphData(w), nullptr);
    EXPECT_EQ(font->GetGlyphData(w)[0], TMvecFont::kOpRegion);
}

TEST(MvecFont, LookupsOutOfRangeAreNeutral)
{
    std::unique_ptr<TMvecFont> font(NewMvecFont(BuildMvecImage(MetricGlyphs())));
    EXPECT_EQ(font->GetGlyphIndex('A'), -1);   // below the first record
    EXPECT_EQ(font->GetGlyphIndex(0x102), -1); // above the last
    EXPECT_EQ(font->GetGlyphIndex('Z'), -1);   // between
    for (int bad : {-1, 5, 1000}) {
        EXPECT_EQ(font->GetGlyphData(bad), nullptr);
        EXPECT_EQ(font->GetGlyphDataSize(bad), 0u);
        EXPECT_EQ(font->GetGlyphMinX(bad), 0);
        EXPECT_EQ(font->GetGlyphMaxX(bad), 0);
        EXPECT_EQ(font->GetGlyphAdvance(bad), 0);
        EXPECT_EQ(font->GetGlyphScaleY(bad), 1.0f);
    }
}

TEST(MvecFont, AscentWithoutAW)
{
    // The tallest capital stands in for the missing 'W'.
    std::unique_ptr<TMvecFont> capitals(NewMvecFont(BuildMvecImage({{'A', 0, 50, -60, 0, 50},
                                                                   {'H', 0, 50, -65, 0, 50},
                                                                   {'a', 0, 50, -80, 0, 50}})));
    EXPECT_FLOAT_EQ(capitals->GetAscent(), 65);

    // No capitals and nothing below the baseline: no room on either side,
    // yet every scale stays finite.
    std::unique_ptr<TMvecFont> bare(NewMvecFont(BuildMvecImage({{'1', 0, 50, -60, 0, 50}, {'2', 0, 50, 0, 0, 50}})));
    EXPECT_EQ(bare->GetAscent(), 0);
    EXPECT_EQ(bare->GetDescent(), 0);
    EXPECT_EQ(bare->GetGlyphScaleY(0), 1.0f);
    EXPECT_EQ(bare->GetGlyphScaleY(1), 1.0f);
}

TEST(MvecFont, DamagedImages)
{
    std::vector<unsigned char> good = BuildMvecImage(MetricGlyphs());
    size_t table = TMvecFont::kHeaderSize + TMvecFont::kRecordSize * 5;

    struct Case {
        char const* what;
        std::vector<unsigned char> image;
        size_t length;
        int glyphs;
    };
    std::vector<unsigned char> wrongMagic = good;
    wrongMagic[3] = '3';
    std::vector<unsigned char> lyingCount = good;
    lyingCount[4] = 0xFF;
    lyingCount[5] = 0xFF;
    Case cases[] = {
        {"empty", {}, 0, 0},
        {"header only", good, 11, 0},
        {"table cut short", good, table - 1, 0},
        {"table whole, programs cut", good, table, 5},
        {"wrong magic", wrongMagic, wrongMagic.size(), 0},
        {"count beyond the image", lyingCount, lyingCount.size(), 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TMvecFont> font(NewMvecFont(c.image, c.length));
        EXPECT_EQ(font->GetGlyphCount(), c.glyphs);
        EXPECT_EQ(font->GetAscent(), c.glyphs ? 70 : 0);
        if (c.glyphs == 0) {
            EXPECT_EQ(font->GetGlyphIndex('W'), -1);
        }
    }
    std::unique_ptr<TMvecFont> none(new TMvecFont(nullptr, 100));
    EXPECT_EQ(none->GetGlyphCount(), 0);
}

TEST(MvecFont, ProgramsStayInsideTheImage)
{
    std::vector<unsigned char> image = BuildMvecImage(MetricGlyphs());
    // 'W' is the first record: point its program past the end.
    size_t offsetField = TMvecFont::kHeaderSize + 14;
    image[offsetField] = 0xF0;
    image[offsetField + 1] = 0xFF;
    image[offsetField + 2] = 0xFF;
    image[offsetField + 3] = 0x7F;
    std::unique_ptr<TMvecFont> font(NewMvecFont(image));
    int w = font->GetGlyphIndex('W');
    ASSERT_GE(w, 0);
    // A glyph without outline: metrics kept, the program only ends.
    ASSERT_NE(font->GetGlyphData(w), nullptr);
    EXPECT_EQ(font->GetGlyphData(w)[0], TMvecFont::kOpEnd);
    EXPECT_EQ(font->GetGlyphDataSize(w), 1u);
    EXPECT_FLOAT_EQ(font->GetGlyphAdvance(w), 95);

    // The other programs reach to the end of the image and no further.
    for (int i = 0; i < font->GetGlyphCount(); ++i) {
        if (i == w)
            continue;
        unsigned char const* p = font->GetGlyphData(i);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(font->GetGlyphDataSize(i), 1u);
    }
}

TEST(MvecFont, BuiltInFontIsDejaVuSans)
{
    std::unique_ptr<TMvecFont> font(nbNewBuiltinFont());
    EXPECT_GT(font->GetGlyphCount(), 300);
    for (unsigned long code : {0x20ul, 0x57ul, 0x67ul, 0xADul, 0xE9ul, 0x17Ful, 0x2026ul})
        EXPECT_GE(font->GetGlyphIndex(code), 0) << std::hex << code;
    // About 100 design units per em: the cap height of DejaVu Sans is 0.73 em.
    EXPECT_NEAR(font->GetAscent(), 72.9, 0.5);
    EXPECT_NEAR(font->GetDescent(), 23.6, 0.5);
    // The space has no outline.
    int space = font->GetGlyphIndex(' ');
    EXPECT_EQ(font->GetGlyphData(space)[0], TMvecFont::kOpEnd);
    EXPECT_GT(font->GetGlyphAdvance(space), 0);
}

} // namespace
