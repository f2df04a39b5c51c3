// The text object: fitting the line height to the box, the texture scale,
// the drop shadow under the text, and the text moved and faded on real
// frames read back from the offscreen driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/core/logerror.h"
#include "framework/widgets/textobject.h"
#include "nblib/render/textsprite.h"
#include "nblib/render/texture.h"
#include "nblib/script/luaobject.h"
#include "nblib/script/script.h"
#include "tests/render/renderfixture.h"
#include "tests/render/textfonts.h"

namespace {

// The box font: every letter is 0.4 x the line height wide, a blank 0.2 x.
constexpr char kFont[] = "fonts/box.mvec";
TColor const kWhite{1, 1, 1, 1};
TColor const kRed{1, 0, 0, 1};

class TextObjectTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        textfonts::ServeFonts();
        script = std::make_unique<TScript>(nullptr);
    }
    void TearDown() override
    {
        script.reset();
        textfonts::ForgetFonts();
        RenderTest::TearDown();
    }

    std::shared_ptr<TextObject> Make(unsigned int w, unsigned int h, unsigned int size, char const* text,
                                     bool breaks)
    {
        return TextObject::Create(w, h, 0, str(kFont), size, kWhite, str(text), breaks, 0, TColor{}, false, 1.0f);
    }

    // A text object from a description written in Lua.
    std::shared_ptr<TextObject> FromLua(std::string const& table)
    {
        script->DoLuaString(str(("gDesc = " + table).c_str()));
        TLuaTable* description = script->GetGlobalTable(str("gDesc"));
        auto object = TextObject::Create(description);
        delete description;
        return object;
    }

    std::vector<TColor32> Show(TextObject& object, TDrawSpec const& spec = TDrawSpec())
    {
        ClearScreen(TColor{0, 0, 0, 1});
        Frame([&] {
            mRenderer->SetBlendMode(TRenderer::kBlendNormal);
            object.Draw(spec);
        });
        return mGL->Pixels(0, 0, kWidth, kHeight);
    }

    // Inclusive bounds of the pixels whose channel (16 red, 8 green, 0
    // blue) exceeds the level, and the brightest value seen.
    struct Seen {
        TRect box{kWidth, kHeight, -1, -1};
        unsigned int peak = 0;
    };
    static Seen Find(std::vector<TColor32> const& pixels, int shift, unsigned int level = 40)
    {
        Seen s;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                unsigned int v = (pixels[static_cast<size_t>(y * kWidth + x)].mValue >> shift) & 0xFF;
                s.peak = std::max(s.peak, v);
                if (v <= level)
                    continue;
                s.box.left = std::min(s.box.left, x);
                s.box.top = std::min(s.box.top, y);
                s.box.right = std::max(s.box.right, x);
                s.box.bottom = std::max(s.box.bottom, y);
            }
        return s;
    }

    std::unique_ptr<TScript> script;
};

// Whether the text sprite lays the text out on one line at this height.
bool OneLineAt(TextObject& object, unsigned int height)
{
    object.m_textSprite->SetLineHeight(height);
    bool const one = object.m_textSprite->GetLineCount() == 1;
    object.m_textSprite->SetLineHeight(object.m_fittedLineHeight);
    return one;
}

bool FitsAt(TextObject& object, unsigned int height)
{
    object.m_textSprite->SetFlags(1);
    object.m_textSprite->SetLineHeight(height);
    bool const fits = object.m_textSprite->GetMaxScroll(TDrawSpec()) <= 0;
    object.m_textSprite->SetLineHeight(object.m_fittedLineHeight);
    object.m_textSprite->SetFlags(object.m_flags);
    return fits;
}

TEST_F(TextObjectTest, TextThatFitsKeepsItsHeight)
{
    for (bool breaks : {false, true}) {
        auto object = Make(200, 50, 20, "ABCD", breaks);
        EXPECT_EQ(object->m_fittedLineHeight, 20u);
        EXPECT_EQ(object->m_lineHeight, 20u);
        EXPECT_EQ(object->m_textSprite->GetLineCount(), 1);
    }
}

TEST_F(TextObjectTest, WithoutBreaksTheHeightDropsToTheFirstThatGivesOneLine)
{
    // 20 letters and 3 blanks: 8.6 x the height wide, three lines of 100 at 20.
    auto object = Make(100, 100, 20, "AAAAA BBBBB CCCCC DDDDD", false);
    unsigned int const fitted = object->m_fittedLineHeight;
    EXPECT_LT(fitted, 20u);
    EXPECT_GT(fitted, 4u);
    EXPECT_TRUE(OneLineAt(*object, fitted));
    EXPECT_FALSE(OneLineAt(*object, fitted + 1));
    EXPECT_EQ(object->m_textSprite->GetLineCount(), 1);

    // A long text and then a short one: the short one starts from 20 again.
    object->SetText(str("AB"));
    EXPECT_EQ(object->m_fittedLineHeight, 20u);
}

TEST_F(TextObjectTest, AForcedLineBreakStopsTheSingleLineFittingAtOne)
{
    auto object = Make(100, 100, 20, "AB\nCD", false);
    EXPECT_EQ(object->m_fittedLineHeight, 1u);
    // Nothing to lower from a height of 0 either.
    auto zero = Make(100, 100, 0, "AB\nCD", false);
    EXPECT_EQ(zero->m_fittedLineHeight, 0u);
}

TEST_F(TextObjectTest, WithBreaksTheHeightDropsUntilNothingOverflowsButNotBelowFour)
{
    struct Case {
        unsigned int size;
        char const* text;
        unsigned int expectAtMost;
        unsigned int expectAtLeast;
    };
    std::string huge;
    for (int i = 0; i < 40; ++i)
        huge += "AAAAA BBBBB ";
    // 100 x 20: six words of five letters take two lines at 12; the huge
    // text overflows at any height.
    Case const cases[] = {
        {12, "AAAAA BBBBB CCCCC DDDDD EEEEE FFFFF", 11, 5},
        {12, "AB", 12, 12},
        {12, huge.c_str(), 4, 4},
        {4, huge.c_str(), 4, 4},
        {3, huge.c_str(), 3, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.size);
        auto object = TextObject::Create(100, 20, 8, str(kFont), c.size, kWhite, str(c.text), true, 0, TColor{},
                                         false, 1.0f);
        unsigned int const fitted = object->m_fittedLineHeight;
        EXPECT_LE(fitted, c.expectAtMost);
        EXPECT_GE(fitted, c.expectAtLeast);
        if (fitted > 4 && fitted < c.size) {
            EXPECT_TRUE(FitsAt(*object, fitted));
            EXPECT_FALSE(FitsAt(*object, fitted + 1));
        }
        // The stored flags are back after the measurement.
        EXPECT_EQ(object->m_textSprite->mTextFlags, 8u);
    }
}

TEST_F(TextObjectTest, DrawingToATextureScalesTheBoxAndTheHeightButNotTheShadow)
{
    auto object = FromLua("{ drawtotexture = true, maxtexturescale = 2, w = 100, h = 20, dropshadowoffset = 3,"
                          "  font = { 'fonts/box.mvec', 16, { 1, 1, 1, 1 } }, text = 'AB', x = 7, y = 9 }");
    ASSERT_TRUE(object->m_textSprite);
    EXPECT_EQ(object->m_textSprite->mWidth, 200u);
    EXPECT_EQ(object->m_textSprite->mHeight, 40u);
    EXPECT_EQ(object->m_lineHeight, 32u);
    EXPECT_EQ(object->m_fittedLineHeight, 32u);
    EXPECT_EQ(object->m_bounds.right, 200);
    EXPECT_EQ(object->m_bounds.bottom, 40);
    ASSERT_TRUE(object->m_shadowSprite);
    EXPECT_FLOAT_EQ(object->m_shadowSprite->mDrawSpec.mMatrix.m[2][0], 3);
    EXPECT_FLOAT_EQ(object->m_shadowSprite->mDrawSpec.mMatrix.m[2][1], 3);
    EXPECT_EQ(object->m_shadowSprite->mLayer, -1);
    EXPECT_EQ(object->m_shadowSprite->mParent, object->m_textSprite.get());
    EXPECT_FLOAT_EQ(object->GetXY().x, 7);
    EXPECT_FLOAT_EQ(object->GetXY().y, 9);

    // Nothing is drawn until the owner renders the text.
    EXPECT_EQ(Find(Show(*object), 8).peak, 0u);
    ASSERT_TRUE(object->RenderToTexture());
    ASSERT_TRUE(object->m_renderTexture);
    EXPECT_EQ(object->m_renderTexture->GetWidth(), 200u);
    EXPECT_EQ(object->m_renderTexture->GetHeight(), 40u);
    // Drawn with the given spec alone, the image centred on its position:
    // at (100, 20) the box covers (0, 0)-(200, 40); (7, 9) does not apply.
    Seen const drawn = Find(Show(*object, TDrawSpec(TVec2(100, 20))), 8);
    EXPECT_GT(drawn.peak, 200u);
    EXPECT_GE(drawn.box.left, 0);
    EXPECT_LT(drawn.box.left, 7);
    EXPECT_GE(drawn.box.top, 0);
    EXPECT_LT(drawn.box.top, 9);
    EXPECT_LT(drawn.box.bottom, 40);
    // "AB" at 32: two letters of 12.8 pixels.
    EXPECT_NEAR(drawn.box.right - drawn.box.left + 1, 26, 2);
}

TEST_F(TextObjectTest, DescriptionDefaults)
{
    auto object = FromLua("{ font = { 'fonts/box.mvec', 20 }, w = 100, h = 50, text = 'AAAAA BBBBB CCCCC DDDDD' }");
    // No shadow without an offset; line breaks allowed; alpha 1 at (0, 0).
    EXPECT_FALSE(object->m_shadowSprite);
    EXPECT_TRUE(object->m_allowLineBreaks);
    EXPECT_FALSE(object->m_drawToTexture);
    EXPECT_FLOAT_EQ(object->m_textureScale, 1.0f);
    EXPECT_FLOAT_EQ(object->m_textSprite->mDrawSpec.mAlpha, 1.0f);
    EXPECT_EQ(object->m_textSprite->GetLineCount(), 2);
    EXPECT_EQ(object->m_fittedLineHeight, 20u);

    // A default-made object does nothing and reads (0, 0).
    TextObject blank;
    blank.SetXY(5, 5);
    blank.SetAlpha(0.5f);
    blank.SetText(str("x"));
    EXPECT_FLOAT_EQ(blank.GetXY().x, 0);
    EXPECT_FALSE(blank.RenderToTexture());
}

TEST_F(TextObjectTest, NoFontTableIsReportedAndTheObjectStaysUsable)
{
    testing::internal::CaptureStderr();
    auto object = FromLua("{ w = 100, h = 20, text = 'AB', x = 4 }");
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ERROR:font   FILE:textobject.cpp"), std::string::npos) << said;
    ASSERT_TRUE(object->m_textSprite);
    EXPECT_FLOAT_EQ(object->GetXY().x, 4);
    object->SetText(str("ABC\nDEF"));
    object->SetXY(10, 10);
    Show(*object);
}

TEST_F(TextObjectTest, TheTextMovesAndFadesOnScreenWithItsShadowBelow)
{
    auto object = TextObject::Create(200, 50, 0, str(kFont), 20, kWhite, str("ABCD"), true, 4, kRed, false, 1.0f);
    object->SetXY(100, 100);
    std::vector<TColor32> const first = Show(*object);
    Seen const text = Find(first, 8);   // green: the white text only
    Seen const shadow = Find(first, 16); // red: text and shadow
    ASSERT_GT(text.peak, 240u);
    EXPECT_EQ(shadow.box.right, text.box.right + 4);
    EXPECT_EQ(shadow.box.bottom, text.box.bottom + 4);
    EXPECT_EQ(shadow.box.left, text.box.left);

    object->SetXY(TVec2(300, 250));
    Seen const moved = Find(Show(*object), 8);
    EXPECT_EQ(moved.box.left, text.box.left + 200);
    EXPECT_EQ(moved.box.top, text.box.top + 150);
    EXPECT_EQ(moved.box.right, text.box.right + 200);

    object->SetAlpha(0.5f);
    Seen const faded = Find(Show(*object), 8);
    EXPECT_NEAR(static_cast<int>(faded.peak), 128, 10);
    EXPECT_EQ(faded.box.left, moved.box.left);
}

}  // namespace
