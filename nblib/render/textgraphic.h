// TTextGraphic: a block of marked-up UTF-8 text laid out into lines inside a
// box, with alignment, scrolling, links that can be picked and rolled over,
// and drawing through the glyph rasteriser (on the screen or into a
// texture's pixels).
//
// Markup: <br pad='n'>, </p>, <a id='x' color='#rrggbb'>, </a>, <b>, <i>,
// <u> and their closing tags, <cursor>, <center>, <left>, <right> and their
// closing tags, <font size='n' color='#rrggbb' face='name'>, </font>,
// <outline color='#rrggbb' size='n'>, </outline>, <tab pos='n'>. A
// backslash makes the next character plain text ("\<" is a '<', "\\" a
// backslash). Other tags are read and ignored; an unclosed '<' is text.
//
// Layout runs in quarter pixels and stores pixels in its results. Glyph
// metrics are in design units of the fonts (TMvecFont).
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/colour.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"

class TMvecFont;
class TNbMiniVecDraw;
class TTexture;
struct TQuadRecording;

// The markup state while a text is laid out.
class TTextState {
public:
    static constexpr int kLevels = 32;
    static constexpr int kTagSize = 128;

    struct TFontEntry {
        str mFace;
        int mSize = 16;
        float mColor[4] = {0, 0, 0, 0};
    };

    TTextState();

    // Back to the start of a text: level 0 everywhere, styles off, entry 0
    // holding the base font.
    void Reset(str const& face, int size, TColor const& colour);

    // Reads the tag starting at text[0] ('<'), of at most `length` bytes.
    // False when it is no tag (the '<' is then text). The outputs are set
    // only for the tags that have them.
    bool ParseTag(char const* text, int length, int* consumed, bool* lineBreak, int* pad, bool* cursor,
                  bool* alignChanged, int* tab);
    // The value of an attribute in a copied tag: the text between the first
    // pair of quotes after the name's first occurrence, cut to kTagSize
    // characters. value holds kTagSize + 1 bytes.
    static bool GetAttribute(char const* tag, char const* name, char* value);

    // The entries in force; levels past the stacks read the top entry.
    TFontEntry const& CurrentFont() const;
    int CurrentAlignment() const;

    TFontEntry mFonts[kLevels];
    int mFontLevel = 0;
    bool mBold = false, mItalic = false, mUnderline = false;
    int mAlignments[kLevels];
    int mAlignLevel = 0;
    str mLink;
    float mRolloverColor[4] = {0, 0, 0, 0};
    float mOutlineWidth = 0;
    float mOutlineColor[4] = {0, 0, 0, 0};

private:
    bool* StyleFlag(char const* name);
    void PushFont();
    void PushAlignment(int alignment);
};

// A stretch of text of one style within a line.
class TTextRun {
public:
    // The style of the state at `start`; a substitute font replaces the
    // style's own, which goes to mStyleFont.
    TTextRun(TTextState* state, int start, TMvecFont* substitute);

    TMvecFont* mFont;
    float mScale;          // quarter pixels per design unit
    int mSize;             // pixels; 0 for a run without characters
    int mHeight;           // quarter pixels from the line top to the baseline
    TMvecFont* mStyleFont; // the style's font while a fallback stands in
    float mColor[4];
    bool mBold, mItalic, mUnderline;
    bool mCursor = false;
    int mStart;
    int mEnd = -2; // inside the last character; < mStart when empty; -2 open
    int mXStart = 0, mXEnd = 0;
    str mLink;
    float mRolloverColor[4];
    float mOutlineWidth;
    float mOutlineColor[4];
    int mTab = 0; // quarter pixels; the next run starts there
    int mFontLevel = 0;
};

class TTextLine {
public:
    int mSize = 0;     // pixels: the line's advance
    int mBaseline = 0; // quarter pixels below the line top
    int mX = 0;
    float mXFraction = 0;
    std::vector<TTextRun> mRuns;
};

class TTextGraphic {
public:
    enum EFlags : unsigned int {
        kCenter = 1,
        kRight = 2,
        kVCenter = 4,
        kBottom = 8,
    };

    // Set by storing "legacylinewrap": a character that overflows a line
    // stays at its end instead of starting the next one.
    static bool mLegacyLineWrap;

    TTextGraphic();
    ~TTextGraphic();
    TTextGraphic(TTextGraphic const&) = delete;
    TTextGraphic& operator=(TTextGraphic const&) = delete;

    // Owned by the caller; release with Destroy. A null or empty font is
    // the default font.
    static TTextGraphic* Create(str text, unsigned int width, unsigned int height, unsigned int flags,
                                char const* font, unsigned int lineHeight, TColor const& colour);
    static void Destroy(TTextGraphic* graphic);

    // Each setter lays the text out again only when its value changed
    // (SetRotation always does).
    void SetText(str text);
    str const& GetText() const { return mText; }
    void SetFont(char const* font);
    str const& GetFont() const { return mFont; }
    void SetFlags(unsigned int flags);
    unsigned int GetFlags() const { return mFlags; }
    void SetLineHeight(unsigned int lineHeight);
    unsigned int GetLineHeight() const { return mLineHeight; }
    void SetColor(TColor const& colour);
    void SetRotation(float degrees, unsigned int originX, unsigned int originY);
    float GetRotationCosine() const { return mCos; }
    float GetRotationSine() const { return mSin; }
    void SetNoBlend() { mNoBlend = true; }
    void SetSpriteRender(bool on) { mSpriteRender = on; }
    bool GetSpriteRender() const { return mSpriteRender; }

    int GetLineCount() const { return static_cast<int>(mLines.size()); }
    std::vector<std::shared_ptr<TTextLine>> const& GetLines() const { return mLines; }
    // The first line from which the rest fits the box; 0 when all fit.
    int GetMaxScroll(float scale, int spacing) const;
    // The id of the link under a point of the box; "" when none.
    str Pick(TPoint const& point, int spacing) const;
    // Highlights the link under the point (none for null); true when the
    // highlight changed.
    bool Rollover(TPoint const* point, int spacing);
    str const& GetRolloverLink() const { return mRolloverLink; }
    void GetTextBounds(TRect* rect, float scale) const;

    // Draws the block with its top-left at position: on the screen (within
    // the current viewport) with an empty target, else into the texture's
    // pixels. Lines whose bottom passes clipBottom are skipped. On the
    // screen, a draw with the text, its style, box, turn and the arguments
    // as last time sends the quads it sent last time.
    void Draw(TVec2 const& position, unsigned int clipBottom, float scale, int spacing, float alpha,
              std::shared_ptr<TTexture> target);
    // A rectangle in glyph units drawn as a glyph at (x, y) quarter pixels.
    static void DrawBox(TNbMiniVecDraw* draw, int x0, int y0, int x1, int y1, int x, int y);

    // Counts layouts (for tests).
    unsigned long GetLayoutCount() const { return mLayoutCount; }

    // The first scroll line drawn and picked; a text window writes mScroll.
    float mScroll = 0;

private:
    void RenderText();

    // What a draw on the screen depends on besides the layout.
    struct TDrawKey {
        unsigned long content = 0;
        float x = 0, y = 0, scale = 0, alpha = 0, scroll = 0;
        unsigned int clipBottom = 0;
        int spacing = 0;
        TRect viewport;
        bool legacyWrap = false, spriteRender = false;
        str rollover;
        bool operator==(TDrawKey const& o) const;
    };

    str mText;
    TTextState* mState;
    int mTop = 0;
    int mTotalHeight = 0;
    unsigned int mWidth = 0, mHeight = 0;
    float mCos = 1, mSin = 0;
    unsigned int mOriginX = 0, mOriginY = 0;
    bool mNoBlend = false;
    std::vector<std::shared_ptr<TTextLine>> mLines;
    str mFont;
    unsigned int mLineHeight = 0;
    TColor mColor;
    float mYOffset = 0;
    str mRolloverLink;
    unsigned int mFlags = 0;
    bool mSpriteRender = false;
    unsigned long mLayoutCount = 0;
    // What the lines were last made from besides the setters' fields: the
    // font cache's generation and the line-wrap rule.
    bool mLaidOut = false;
    unsigned long mLaidOutFonts = 0;
    bool mLaidOutWrap = false;
    // Counts the changes of what the layout and the turn are made from.
    unsigned long mContentStamp = 0;
    TDrawKey mDrawnKey;
    std::unique_ptr<TQuadRecording> mDrawn;
};

// One character of marked-up text at text[0] (of `length` bytes): its code
// and the bytes it takes. A backslash escapes the next character; nothing
// past `length` is read. Sets *escaped for an escaped character.
unsigned long nbTextDecodeChar(char const* text, int length, int* bytes, bool* escaped);
