// Text layout as data: marked-up texts laid out on the synthetic box font
// (tests/render/textfonts.h), their lines, runs, picks and bounds. No
// drawing happens here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/render/mvecfont.h"
#include "tests/render/textfonts.h"

namespace {

class TextLayout : public ::testing::Test {
protected:
    void SetUp() override { textfonts::ServeFonts(); }
    void TearDown() override
    {
        TTextGraphic::Destroy(mGraphic);
        TTextGraphic::mLegacyLineWrap = false;
        TConfig::Clear();
        textfonts::ForgetFonts();
    }

    TTextGraphic& Layout(std::string const& text, unsigned int width, unsigned int flags = 0,
                         unsigned int lineHeight = 20, unsigned int height = 200)
    {
        TTextGraphic::Destroy(mGraphic);
        mGraphic = TTextGraphic::Create(str(text.c_str()), width, height, flags, "fonts/box.mvec", lineHeight,
                                        TColor{1, 1, 1, 1});
        return *mGraphic;
    }

    // What a line draws: its runs' characters that their fonts have, the
    // soft hyphen as '-', other non-ASCII characters as '?'.
    static std::string LineText(TTextGraphic const& g, int index)
    {
        std::string out;
        TTextLine const& line = *g.GetLines()[index];
        char const* text = g.GetText().c_str();
        int const length = static_cast<int>(g.GetText().length());
        for (TTextRun const& run : line.mRuns) {
            for (int pos = run.mStart; pos <= run.mEnd && pos < length;) {
                int bytes = 1;
                bool escaped = false;
                unsigned long code = nbTextDecodeChar(text + pos, length - pos, &bytes, &escaped);
                pos += bytes;
                if (run.mFont->GetGlyphIndex(code) < 0)
                    continue;
                out += code == 0xAD ? '-' : code < 128 ? static_cast<char>(code) : '?';
            }
        }
        return out;
    }
    static std::vector<std::string> Lines(TTextGraphic const& g)
    {
        std::vector<std::string> out;
        for (int i = 0; i < g.GetLineCount(); ++i)
            out.push_back(LineText(g, i));
        return out;
    }
    static std::vector<int> Sizes(TTextGraphic const& g)
    {
        std::vector<int> out;
        for (auto const& line : g.GetLines())
            out.push_back(line->mSize);
        return out;
    }

    TTextGraphic* mGraphic = nullptr;
};

struct LayoutCase {
    char const* name;
    std::string text;
    unsigned int width;
    std::vector<std::string> lines;
    std::vector<int> sizes; // empty: not checked
};

TEST_F(TextLayout, LinesOfMarkedUpTexts)
{
    std::string const soft = "ABCD\xC2\xAD" "EFGH";
    std::vector<LayoutCase> const cases = {
        {"br with pad", "A<br pad='5'>B", 100, {"A", "B"}, {25, 20}},
        {"leading center", "<center>AB</center>CD", 100, {"", "AB", "CD"}, {0, 20, 20}},
        {"long word per character", "ABCDEFGH", 40, {"ABCD", "EFGH"}, {20, 20}},
        {"box narrower than a glyph", "ABC", 5, {"A", "B", "C"}, {20, 20, 20}},
        {"soft hyphen, narrow box", soft, 39, {"ABCD-", "EFGH"}, {}},
        {"soft hyphen, wide box", soft, 100, {"ABCDEFGH"}, {}},
        {"leading blank is no break", " ABCDEFGH", 40, {" ABCD", "EFGH"}, {}},
        {"break at a blank", "AB CDEF", 40, {"AB", "CDEF"}, {}},
        {"bigger font in a line", "AB <font size='30'>CD</font> EF", 400, {"AB CD EF"}, {30}},
        {"escaped bold tag", "\\<b>X", 100, {"<b>X"}, {}},
        {"escaped backslash", "A\\\\B", 100, {"A\\B"}, {}},
        {"unclosed tag is text", "A<b", 100, {"A<b"}, {}},
        {"newline", "AB\nCD", 100, {"AB", "CD"}, {20, 20}},
        {"empty lines of br", "<br><br>", 100, {"", ""}, {20, 20}},
        {"p and color tags do nothing", "<p>A<color>B", 100, {"AB"}, {}},
        {"fallback and back", "A\xE2\x98\xBA" "B", 100, {"A?B"}, {}},
        {"missing everywhere is skipped", "A\xE2\x82\xAC" "B", 100, {"AB"}, {}},
    };
    for (LayoutCase const& c : cases) {
        TTextGraphic& g = Layout(c.text, c.width);
        EXPECT_EQ(Lines(g), c.lines) << c.name;
        if (!c.sizes.empty()) {
            EXPECT_EQ(Sizes(g), c.sizes) << c.name;
        }
    }
}

TEST_F(TextLayout, PenPositionsAndAlignment)
{
    // A and B advance 32 quarter pixels each at size 20; the first glyph's
    // left edge lands one pixel in.
    TTextGraphic& left = Layout("AB", 100);
    TTextLine const& l = *left.GetLines()[0];
    ASSERT_EQ(l.mRuns.size(), 1u);
    EXPECT_EQ(l.mRuns[0].mXStart, 0);
    EXPECT_EQ(l.mRuns[0].mXEnd, 17);
    EXPECT_EQ(l.mX, 0);
    EXPECT_FLOAT_EQ(l.mXFraction, 1.5f);
    EXPECT_FLOAT_EQ(l.mRuns[0].mScale, 0.64f);
    EXPECT_EQ(l.mBaseline, 63); // 0.64 x (80 + 18.75)

    TTextGraphic& centre = Layout("AB", 100, 3); // centre wins over right
    EXPECT_EQ(centre.GetLines()[0]->mX, 50);
    EXPECT_FLOAT_EQ(centre.GetLines()[0]->mXFraction, -8.5f + 1.5f);
    TTextGraphic& right = Layout("AB", 100, 2);
    EXPECT_EQ(right.GetLines()[0]->mX, 99);
    EXPECT_FLOAT_EQ(right.GetLines()[0]->mXFraction, -17 + 1.5f);

    // The soft hyphen that is not needed takes no room.
    TTextGraphic& wide = Layout("ABCD\xC2\xAD" "EFGH", 100);
    EXPECT_EQ(wide.GetLines()[0]->mRuns.back().mXEnd, 65);
    // The hyphen that breaks the line is part of it.
    TTextGraphic& narrow = Layout("ABCD\xC2\xAD" "EFGH", 39);
    EXPECT_EQ(narrow.GetLines()[0]->mRuns.back().mXEnd, 37);

    // The fallback run keeps the style's font beside it.
    TTextGraphic& fallback = Layout("A\xE2\x98\xBA" "B", 100);
    auto const& runs = fallback.GetLines()[0]->mRuns;
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].mFont, TFontData::GetInstance()->GetMvec(str("fonts/default.mvec")));
    EXPECT_EQ(runs[1].mStyleFont, TFontData::GetInstance()->GetMvec(str("fonts/box.mvec")));
    EXPECT_EQ(runs[2].mStyleFont, nullptr);
}

TEST_F(TextLayout, LegacyWrapKeepsTheOverflowingCharacter)
{
    EXPECT_FALSE(TTextGraphic::mLegacyLineWrap);
    TConfig::SetConfig(str(TConfig::kLegacyLineWrap), str("0"));
    EXPECT_TRUE(TTextGraphic::mLegacyLineWrap);
    EXPECT_EQ(Lines(Layout("ABCDEFGH", 40)), (std::vector<std::string>{"ABCDE", "FGH"}));
}

TEST_F(TextLayout, StylesFromTags)
{
    TTextGraphic& g = Layout("<b>A</b><i>B</i><u>C</u><font color='#00ff0080' face='fonts/box.mvec'>D</font>"
                             "<outline color='#0000ff'>E</outline><outline size='3'>F",
                             400);
    auto const& runs = g.GetLines()[0]->mRuns;
    auto find = [&](char c) -> TTextRun const& {
        for (TTextRun const& r : runs)
            if (r.mEnd >= r.mStart && g.GetText()[static_cast<unsigned int>(r.mStart)] == c)
                return r;
        ADD_FAILURE() << c;
        return runs[0];
    };
    EXPECT_TRUE(find('A').mBold);
    EXPECT_TRUE(find('B').mItalic);
    EXPECT_FALSE(find('B').mBold);
    EXPECT_TRUE(find('C').mUnderline);
    TTextRun const& d = find('D');
    // Nine characters are no alpha form: the digits are read as one number
    // whose low three bytes are the channels.
    EXPECT_FLOAT_EQ(d.mColor[0], 1.0f);
    EXPECT_FLOAT_EQ(d.mColor[1], 0.0f);
    EXPECT_FLOAT_EQ(d.mColor[3], 1.0f);
    TTextRun const& e = find('E');
    EXPECT_FLOAT_EQ(e.mOutlineWidth, 2.0f);
    EXPECT_FLOAT_EQ(e.mOutlineColor[2], 1.0f);
    EXPECT_FLOAT_EQ(find('F').mOutlineWidth, 3.0f);

    // Eight characters carry alpha.
    TTextGraphic& alpha = Layout("<font color='00ff0080'>D", 400);
    TTextRun const& a = alpha.GetLines()[0]->mRuns.back();
    EXPECT_FLOAT_EQ(a.mColor[1], 1.0f);
    EXPECT_NEAR(a.mColor[3], 128 / 255.0f, 1e-6);
    // Six digits with '#' are opaque.
    TTextGraphic& opaque = Layout("<FONT COLOR='#00FF00'>D", 400);
    EXPECT_FLOAT_EQ(opaque.GetLines()[0]->mRuns.back().mColor[1], 1.0f);
    EXPECT_FLOAT_EQ(opaque.GetLines()[0]->mRuns.back().mColor[3], 1.0f);
}

TEST_F(TextLayout, LinksArePickedAndRolledOver)
{
    TTextGraphic& g = Layout("AB <a id='more' color='#ff0000'>more</a> CD", 400);
    // "more" spans pixels 21..53 of the line, moved by 1.5.
    EXPECT_EQ(g.Pick(TPoint{30, 10}, 0), str("more"));
    EXPECT_EQ(g.Pick(TPoint{23, 0}, 0), str("more"));
    EXPECT_EQ(g.Pick(TPoint{10, 10}, 0), str());
    EXPECT_EQ(g.Pick(TPoint{60, 10}, 0), str());
    EXPECT_EQ(g.Pick(TPoint{30, 20}, 0), str());
    EXPECT_EQ(g.Pick(TPoint{30, -3}, 4), str("more")); // spacing belongs above the line

    TPoint over{30, 10};
    EXPECT_TRUE(g.Rollover(&over, 0));
    EXPECT_EQ(g.GetRolloverLink(), str("more"));
    TPoint same{40, 5};
    EXPECT_FALSE(g.Rollover(&same, 0));
    EXPECT_TRUE(g.Rollover(nullptr, 0));
    EXPECT_EQ(g.GetRolloverLink(), str());
    TTextRun const& link = g.GetLines()[0]->mRuns[1];
    EXPECT_EQ(link.mLink, str("more"));
    EXPECT_FLOAT_EQ(link.mRolloverColor[0], 1.0f);
    EXPECT_FLOAT_EQ(link.mRolloverColor[1], 0.0f);
}

TEST_F(TextLayout, ScrollRangeAndBounds)
{
    TTextGraphic& g = Layout("A<br>B<br>C<br>D<br>E", 100, 0, 20, 50);
    ASSERT_EQ(g.GetLineCount(), 5);
    EXPECT_EQ(g.GetMaxScroll(1.0f, 0), 3);
    EXPECT_EQ(g.GetMaxScroll(0.5f, 0), 0);
    EXPECT_EQ(g.GetMaxScroll(1.0f, 6), 4);

    TRect r;
    TTextGraphic& one = Layout("AB", 100);
    one.GetTextBounds(&r, 1.0f);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, 18);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.bottom, 20);
    TTextGraphic& middle = Layout("A<br>B", 100, 4, 20, 100);
    middle.GetTextBounds(&r, 1.0f);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.bottom, 70);
    TTextGraphic& bottom = Layout("A<br>B", 100, 8 | 4, 20, 100); // middle wins
    bottom.GetTextBounds(&r, 1.0f);
    EXPECT_EQ(r.top, 30);
}

TEST_F(TextLayout, SettersLayOutOnlyOnChange)
{
    TTextGraphic& g = Layout("AB", 100);
    unsigned long n = g.GetLayoutCount();
    g.SetText(str("AB"));
    g.SetFlags(0);
    g.SetLineHeight(20);
    g.SetColor(TColor{1, 1, 1, 1});
    g.SetFont("fonts/box.mvec");
    EXPECT_EQ(g.GetLayoutCount(), n);
    // A sprite sets its turn every frame: held still, the lines stay; turned,
    // moved about another origin, or with the fonts they point at gone, or
    // the wrap rule changed, they are made again.
    g.SetRotation(0, 0, 0);
    g.SetRotation(0, 0, 0);
    EXPECT_EQ(g.GetLayoutCount(), n);
    g.SetRotation(10, 0, 0);
    EXPECT_EQ(g.GetLayoutCount(), n + 1);
    g.SetRotation(10, 0, 0);
    g.SetRotation(10, 4, 0);
    EXPECT_EQ(g.GetLayoutCount(), n + 2);
    TFontData::DeleteInstance();
    g.SetRotation(10, 4, 0);
    EXPECT_EQ(g.GetLayoutCount(), n + 3);
    EXPECT_EQ(LineText(g, 0), "AB");
    TTextGraphic::mLegacyLineWrap = true;
    g.SetRotation(10, 4, 0);
    EXPECT_EQ(g.GetLayoutCount(), n + 4);
    g.SetRotation(10, 4, 0);
    EXPECT_EQ(g.GetLayoutCount(), n + 4);
    g.SetText(str("ABC"));
    EXPECT_EQ(g.GetLayoutCount(), n + 5);
    g.SetFont(nullptr);
    EXPECT_EQ(g.GetFont(), str("__DEFAULT"));
    unsigned long m = g.GetLayoutCount();
    g.SetFont("");
    EXPECT_EQ(g.GetLayoutCount(), m);
}

// Nesting past the 32-entry stacks: the level keeps counting so closing
// tags balance, and the levels past the top read the top entry.
TEST_F(TextLayout, NestingPastTheStacks)
{
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += "<font size='" + std::to_string(i) + "'>";
    text += "X";
    for (int i = 0; i < 40; ++i)
        text += "</font>";
    text += "Y";
    for (int i = 0; i < 40; ++i)
        text += "<center>";
    text += "Z";
    for (int i = 0; i < 40; ++i)
        text += "</center>";
    TTextGraphic& g = Layout(text, 400);
    auto const& runs = g.GetLines()[0]->mRuns;
    int xSize = 0, ySize = 0;
    for (TTextRun const& r : runs) {
        if (r.mEnd >= r.mStart && text[static_cast<size_t>(r.mStart)] == 'X')
            xSize = r.mSize;
        if (r.mEnd >= r.mStart && text[static_cast<size_t>(r.mStart)] == 'Y')
            ySize = r.mSize;
    }
    EXPECT_EQ(xSize, 31);
    EXPECT_EQ(ySize, 20);
    EXPECT_GT(g.GetLineCount(), 40);
}

// Texts cut inside a character, a final backslash and tags longer than the
// copy never read past the text or the tag buffer.
TEST_F(TextLayout, DamagedTexts)
{
    EXPECT_EQ(Lines(Layout("AB\\", 100)), (std::vector<std::string>{"AB\\"}));
    EXPECT_EQ(Lines(Layout("AB\xE2", 100)), (std::vector<std::string>{"AB"}));
    EXPECT_EQ(Lines(Layout("\xF0\x9F", 100)), (std::vector<std::string>{""}));
    EXPECT_EQ(Lines(Layout("\\\xE2\x98", 100)), (std::vector<std::string>{""}));
    EXPECT_EQ(Layout("A<", 100).GetLineCount(), 1);

    std::string longValue(300, 'x');
    TTextGraphic& g = Layout("<a id='" + longValue + "'>Z</a>", 4000);
    EXPECT_GE(g.GetLineCount(), 1);

    // A caller's tag longer than the copy: the value is cut to 128.
    std::string tag = "<a id='" + longValue + "'>";
    char value[TTextState::kTagSize + 1];
    ASSERT_TRUE(TTextState::GetAttribute(tag.c_str(), "id", value));
    EXPECT_EQ(std::string(value), std::string(128, 'x'));
    EXPECT_FALSE(TTextState::GetAttribute("<a id='open>", "id", value));
    EXPECT_TRUE(TTextState::GetAttribute("<a id=\"dq\" x='s'>", "id", value));
    EXPECT_EQ(std::string(value), "dq");
}

// A glyphless font has no extent: its runs get
// scale 0 instead of a division by zero, and take no room.
TEST_F(TextLayout, GlyphlessFontTakesNoRoom)
{
    TMvecFont* empty = TFontData::GetInstance()->GetMvec(str("fonts/empty.mvec"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetGlyphCount(), 0);
    TTextState state;
    state.Reset(str("fonts/empty.mvec"), 20, TColor{1, 1, 1, 1});
    TTextRun run(&state, 0, nullptr);
    EXPECT_EQ(run.mScale, 0.0f);
    EXPECT_EQ(run.mHeight, 0);

    mGraphic = TTextGraphic::Create(str("AB"), 100, 100, 0, "fonts/empty.mvec", 20, TColor{1, 1, 1, 1});
    ASSERT_EQ(mGraphic->GetLineCount(), 1);
    EXPECT_EQ(mGraphic->GetLines()[0]->mRuns[0].mXEnd, 0);
}

} // namespace
