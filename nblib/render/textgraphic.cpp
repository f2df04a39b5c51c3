/*
 * Lays out marked-up text into lines of styled runs and answers queries on those lines. RenderText
 * walks the text once: TTextState consumes tags into nested font, alignment and style state, a
 * TTextRun is made whenever that state or the chosen font changes, and glyphs are measured in
 * quarter pixels to wrap lines at the box width. Each setter that changes an input bumps
 * mContentStamp and lays out again at once; Draw reads mLines and that stamp. Pick, Rollover,
 * GetMaxScroll and GetTextBounds read the same lines, with mTop and mYOffset placing the block
 * vertically.
 */
#include "nblib/render/textgraphic.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "nblib/base/config.h"
#include "nblib/render/fontdata.h"
#include "nblib/render/minivecdraw.h"
#include "nblib/render/mvecfont.h"

// The config hook below sets it; SetRotation lays out again when it differs from the value the
// last layout used.
bool TTextGraphic::mLegacyLineWrap = false;

namespace {

// Storing "legacylinewrap" switches the legacy wrap on, whatever the value.
bool const gLegacyHookInstalled = [] {
    TConfig::SetLegacyLineWrapHook([] { TTextGraphic::mLegacyLineWrap = true; });
    return true;
}();

// U+00AD, the soft hyphen: a break point that shows only when a line breaks there.
constexpr unsigned long kSoftHyphen = 0xAD;

// Halves away from zero.
int RoundQuarter(float v)
{
    return static_cast<int>(std::lround(v));
}

// A quarter-pixel pen as whole pixels: rounded, then divided toward zero.
int PenPixels(float pen)
{
    // Example: 13.6 rounds to 14, giving 3 pixels; -7.5 rounds to -8, giving -2.
    return RoundQuarter(pen) / 4;
}

// The same r, g, b, a order that runs store and Draw reads back.
void ColourArray(TColor const& c, float* out)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// "#rrggbb" or "rrggbb" (and with alpha "rrggbbaa" when eight characters
// long) into four channels.
void ReadColour(char const* value, bool alphaAllowed, float* out)
{
    // The length counts a leading '#'. "#ff8000" gives 1, 128/255, 0 and alpha 1; "ff000080" with
    // alpha allowed gives red at alpha 128/255. Hex parsing stops at the first other character,
    // and no digits at all give black.
    bool withAlpha = alphaAllowed && std::strlen(value) == 8;
    char const* digits = value[0] == '#' ? value + 1 : value;
    unsigned long n = std::strtoul(digits, nullptr, 16);
    if (withAlpha) {
        out[0] = static_cast<float>((n >> 24) & 0xFF) / 255.0f;
        out[1] = static_cast<float>((n >> 16) & 0xFF) / 255.0f;
        out[2] = static_cast<float>((n >> 8) & 0xFF) / 255.0f;
        out[3] = static_cast<float>(n & 0xFF) / 255.0f;
    } else {
        out[0] = static_cast<float>((n >> 16) & 0xFF) / 255.0f;
        out[1] = static_cast<float>((n >> 8) & 0xFF) / 255.0f;
        out[2] = static_cast<float>(n & 0xFF) / 255.0f;
        out[3] = 1.0f;
    }
}

bool StartsWith(char const* s, char const* prefix)
{
    // A prefix test, so ParseTag's order of tests decides which tag a name falls under.
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool HasGlyph(TMvecFont const* font, unsigned long code)
{
    return font && font->GetGlyphIndex(code) >= 0;
}

} // namespace

unsigned long nbTextDecodeChar(char const* text, int length, int* bytes, bool* escaped)
{
    *escaped = false;
    int skip = 0;
    // A backslash followed by at least one more byte marks the character escaped and is counted in
    // *bytes.
    if (text[0] == '\\' && length > 1) {
        *escaped = true;
        skip = 1;
    }
    auto const* p = reinterpret_cast<unsigned char const*>(text + skip);
    int left = length - skip;
    // The lead byte alone sets the sequence length; continuation bytes are masked, not checked.
    int need = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 1;
    if (need > left) {
        // A sequence cut by the end of the text: its bytes are one unknown
        // character.
        *bytes = length;
        // *bytes takes the whole remaining length, including any backslash.
        return p[0];
    }
    *bytes = skip + need;
    if (need == 1)
        return p[0];
    // Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9 over 2 bytes.
    unsigned long code = p[0] & (need == 2 ? 0x1F : need == 3 ? 0x0F : 0x07);
    for (int i = 1; i < need; ++i)
        code = (code << 6) | (p[i] & 0x3F);
    return code;
}

// --- TTextState ---

TTextState::TTextState()
{
    // -1 means no alignment set; RenderText then falls back to the graphic's flags.
    for (int& a : mAlignments)
        a = -1;
}

// Called at the start of every layout, so tags are re-read from the text's start; level 0 takes
// the graphic's own font, line height and colour, and deeper levels are overwritten when pushed.
void TTextState::Reset(str const& face, int size, TColor const& colour)
{
    mFontLevel = 0;
    mBold = mItalic = mUnderline = false;
    mAlignLevel = 0;
    mAlignments[0] = -1;
    mLink = str();
    std::fill(std::begin(mRolloverColor), std::end(mRolloverColor), 0.0f);
    mOutlineWidth = 0;
    std::fill(std::begin(mOutlineColor), std::end(mOutlineColor), 0.0f);
    mFonts[0].mFace = face;
    mFonts[0].mSize = size;
    ColourArray(colour, mFonts[0].mColor);
}

TTextState::TFontEntry const& TTextState::CurrentFont() const
{
    // Levels are clamped for reading only: nesting past kLevels keeps counting, so closing tags
    // stay balanced, while deeper levels read the last stored entry.
    return mFonts[std::min(std::max(mFontLevel, 0), kLevels - 1)];
}

int TTextState::CurrentAlignment() const
{
    return mAlignments[std::min(std::max(mAlignLevel, 0), kLevels - 1)];
}

void TTextState::PushFont()
{
    // The copy is taken before the level rises, so a new level starts as the current font.
    TFontEntry copy = CurrentFont();
    ++mFontLevel;
    if (mFontLevel < kLevels)
        mFonts[mFontLevel] = copy;
}

void TTextState::PushAlignment(int alignment)
{
    ++mAlignLevel;
    if (mAlignLevel < kLevels)
        mAlignments[mAlignLevel] = alignment;
}

bool TTextState::GetAttribute(char const* tag, char const* name, char* value)
{
    // Finds the first occurrence of name anywhere in the tag, then the quoted text after it,
    // trying double quotes first. Blanks are already gone, so <font size="12"> arrives as
    // <fontsize="12"> and "size" yields 12. At most kTagSize bytes are copied; value must hold one
    // more.
    char const* at = std::strstr(tag, name);
    if (!at)
        return false;
    at += std::strlen(name);
    char quote = '"';
    char const* open = std::strchr(at, quote);
    if (!open) {
        quote = '\'';
        open = std::strchr(at, quote);
    }
    if (!open)
        return false;
    char const* close = std::strchr(open + 1, quote);
    if (!close)
        return false;
    size_t n = std::min(static_cast<size_t>(close - open - 1), static_cast<size_t>(kTagSize));
    std::memcpy(value, open + 1, n);
    value[n] = 0;
    return true;
}

// The style a b, i or u tag (or its closing tag) switches; null for other
// tags. Matched by prefix, so "bold" is a b tag.
bool* TTextState::StyleFlag(char const* name)
{
    // ParseTag tests br, a and /a before this, so those never reach it.
    char const c = name[0] == '/' ? name[1] : name[0];
    return c == 'b' ? &mBold : c == 'i' ? &mItalic : c == 'u' ? &mUnderline : nullptr;
}

bool TTextState::ParseTag(char const* text, int length, int* consumed, bool* lineBreak, int* pad, bool* cursor,
                          bool* alignChanged, int* tab)
{
    // A '<' that does not open a tag here is laid out as a character.
    if (length <= 0 || text[0] != '<')
        return false;
    // Copy the tag: blanks outside quotes dropped, lower case until an '='.
    char tag[kTagSize + 1];
    int copied = 0;
    int walked = 0;
    bool inQuotes = false;
    bool keepCase = false;
    bool closed = false;
    // Both quote kinds toggle the same flag. A tag longer than kTagSize copied characters is cut
    // there and taken as a tag ending at that point.
    while (walked < length && copied < kTagSize) {
        char c = text[walked++];
        if (c == ' ' && !inQuotes) {
            keepCase = false;
            continue;
        }
        if (c == '"' || c == '\'')
            inQuotes = !inQuotes;
        if (c == '=')
            keepCase = true;
        tag[copied++] = keepCase ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (c == '>') {
            closed = true;
            break;
        }
    }
    tag[copied] = 0;
    // A tag left open by the end of the text is no tag: the '<' stays text.
    if (!closed && walked >= length)
        return false;
    *consumed = walked;

    char value[kTagSize + 1];
    // name skips the '<'; the tests run in order and the first match wins.
    char const* name = tag + 1;
    if (StartsWith(name, "br")) {
        *lineBreak = true;
        if (GetAttribute(tag, "pad", value))
            *pad = std::atoi(value);
    } else if (StartsWith(name, "/p")) {
        *lineBreak = true;
    } else if (StartsWith(name, "a")) {
        // Without a color attribute the rollover colour is the current font colour, so rolling
        // over changes nothing.
        if (GetAttribute(tag, "id", value))
            mLink = str(value);
        if (GetAttribute(tag, "color", value))
            ReadColour(value, false, mRolloverColor);
        else
            std::copy(std::begin(CurrentFont().mColor), std::end(CurrentFont().mColor), mRolloverColor);
    } else if (StartsWith(name, "/a")) {
        mLink = str();
        std::copy(std::begin(CurrentFont().mColor), std::end(CurrentFont().mColor), mRolloverColor);
    } else if (bool* style = StyleFlag(name)) {
        *style = name[0] != '/';
    } else if (StartsWith(name, "cursor")) {
        *cursor = true;
    } else if (StartsWith(name, "center") || StartsWith(name, "left") || StartsWith(name, "right")) {
        // These values match the flag bits RenderText reads: 0 left, 1 centre, 2 right.
        PushAlignment(name[0] == 'c' ? 1 : name[0] == 'l' ? 0 : 2);
        *alignChanged = true;
    } else if (StartsWith(name, "/center") || StartsWith(name, "/left") || StartsWith(name, "/right")) {
        // Any closing alignment tag pops one level, whatever was opened; level 0 is never popped.
        if (mAlignLevel > 0)
            --mAlignLevel;
        *alignChanged = true;
    } else if (StartsWith(name, "font")) {
        PushFont();
        // Past kLevels the push is counted but the tag's attributes are dropped.
        if (mFontLevel < kLevels) {
            TFontEntry& entry = mFonts[mFontLevel];
            if (GetAttribute(tag, "size", value))
                entry.mSize = std::atoi(value);
            if (GetAttribute(tag, "color", value))
                ReadColour(value, true, entry.mColor);
            if (GetAttribute(tag, "face", value))
                entry.mFace = str(value);
        }
    } else if (StartsWith(name, "/font")) {
        if (mFontLevel > 0)
            --mFontLevel;
    } else if (StartsWith(name, "outline")) {
        if (GetAttribute(tag, "color", value))
            ReadColour(value, false, mOutlineColor);
        // Without size the width is 2; without color the earlier outline colour stays.
        mOutlineWidth = GetAttribute(tag, "size", value) ? static_cast<float>(std::atof(value)) : 2.0f;
    } else if (StartsWith(name, "/outline")) {
        mOutlineWidth = 0;
        std::fill(std::begin(mOutlineColor), std::end(mOutlineColor), 0.0f);
    } else if (StartsWith(name, "tab")) {
        // Pixels into quarter pixels, the pen's unit: pos="50" gives 200. A tab at 0 is ignored by
        // RenderText.
        if (GetAttribute(tag, "pos", value))
            *tab = std::atoi(value) * 4;
    }
    // Unknown tags are consumed as well and draw nothing.
    return true;
}

// --- TTextRun ---

TTextRun::TTextRun(TTextState* state, int start, TMvecFont* substitute) : mStart(start)
{
    // A substitute (the fallback font) replaces the style's font for measuring and drawing; the
    // style's own font is kept in mStyleFont so layout can switch back once it has the glyph.
    TTextState::TFontEntry const& entry = state->CurrentFont();
    TMvecFont* own = TFontData::GetInstance()->GetMvec(entry.mFace);
    mFont = substitute ? substitute : own;
    mStyleFont = substitute ? own : nullptr;
    float extent = mFont->GetAscent() + mFont->GetDescent();
    // A font without glyphs has no extent; its runs take no room.
    mScale = extent > 0 ? mFont->GetLinePercent() * static_cast<float>(entry.mSize) * 4.0f / extent : 0.0f;
    mSize = entry.mSize;
    // In quarter pixels; it becomes the line's baseline, which Draw multiplies by 0.25.
    mHeight = static_cast<int>(mScale * (mFont->GetAscent() + mFont->GetLeading(true)));
    std::copy(std::begin(entry.mColor), std::end(entry.mColor), mColor);
    mBold = state->mBold;
    mItalic = state->mItalic;
    mUnderline = state->mUnderline;
    mLink = state->mLink;
    std::copy(std::begin(state->mRolloverColor), std::end(state->mRolloverColor), mRolloverColor);
    mOutlineWidth = state->mOutlineWidth;
    std::copy(std::begin(state->mOutlineColor), std::end(state->mOutlineColor), mOutlineColor);
    // Kept so a line break that drops later runs can restore the font nesting they had.
    mFontLevel = state->mFontLevel;
}

// --- TTextGraphic ---

TTextGraphic::TTextGraphic() : mState(new TTextState)
{
    // A configured value above 0 turns sprite mode on, which changes how Draw scales line
    // positions.
    mSpriteRender = TConfig::GetConfig(str(TConfig::kTextGraphicSpriteRender), str()).to_int() > 0;
}

TTextGraphic::~TTextGraphic()
{
    delete mState;
}

bool TTextGraphic::TDrawKey::operator==(TDrawKey const& o) const
{
    // Floats compare exactly, so any change in scale, position or alpha records anew.
    return content == o.content && x == o.x && y == o.y && scale == o.scale && alpha == o.alpha &&
           scroll == o.scroll && clipBottom == o.clipBottom && spacing == o.spacing &&
           viewport.left == o.viewport.left && viewport.top == o.viewport.top &&
           viewport.right == o.viewport.right && viewport.bottom == o.viewport.bottom &&
           legacyWrap == o.legacyWrap && spriteRender == o.spriteRender && rollover == o.rollover;
}

TTextGraphic* TTextGraphic::Create(str text, unsigned int width, unsigned int height, unsigned int flags,
                                   char const* font, unsigned int lineHeight, TColor const& colour)
{
    // The caller owns the result and releases it with Destroy.
    auto* graphic = new TTextGraphic;
    graphic->SetFlags(flags);
    graphic->SetFont(font);
    graphic->SetLineHeight(lineHeight);
    graphic->SetColor(colour);
    // Set after the setters, whose layouts used the old size; SetText below lays out with the new
    // one, and an empty text has no lines to size.
    graphic->mWidth = width;
    graphic->mHeight = height;
    if (text.length())
        graphic->SetText(text);
    return graphic;
}

void TTextGraphic::Destroy(TTextGraphic* graphic)
{
    delete graphic;
}

void TTextGraphic::SetText(str text)
{
    // An equal text keeps the lines and the recorded drawing.
    if (text == mText)
        return;
    mText = text;
    // The stamp enters Draw's key, so a change forces a new recording.
    ++mContentStamp;
    RenderText();
}

void TTextGraphic::SetFont(char const* font)
{
    // Null or empty names take the default font.
    str name(font && *font ? font : TFontData::kDefaultName);
    if (name == mFont)
        return;
    mFont = name;
    ++mContentStamp;
    RenderText();
}

void TTextGraphic::SetFlags(unsigned int flags)
{
    if (flags == mFlags)
        return;
    mFlags = flags;
    ++mContentStamp;
    RenderText();
}

void TTextGraphic::SetLineHeight(unsigned int lineHeight)
{
    if (lineHeight == mLineHeight)
        return;
    mLineHeight = lineHeight;
    ++mContentStamp;
    RenderText();
}

void TTextGraphic::SetColor(TColor const& colour)
{
    // An exact compare: any change lays out again.
    if (colour.r == mColor.r && colour.g == mColor.g && colour.b == mColor.b && colour.a == mColor.a)
        return;
    mColor = colour;
    ++mContentStamp;
    RenderText();
}

void TTextGraphic::SetRotation(float degrees, unsigned int originX, unsigned int originY)
{
    // Angles within 0.0001 of no turn snap to exactly cos 1 and sin 0, so Draw's sine test skips
    // rotating; 360 degrees lands here.
    float radians = degrees * 3.14159265f / 180.0f;
    float cosine = std::cos(radians);
    float sine = std::sin(radians);
    if (std::fabs(cosine - 1.0f) < 0.0001f && std::fabs(sine) < 0.0001f) {
        cosine = 1.0f;
        sine = 0.0f;
    }
    // Compared after snapping, so tiny changes around no turn count as none.
    bool const turned = cosine != mCos || sine != mSin || originX != mOriginX || originY != mOriginY;
    if (turned)
        ++mContentStamp;
    mCos = cosine;
    mSin = sine;
    mOriginX = originX;
    mOriginY = originY;
    // Sprites set their turn every frame: a text held still keeps the lines
    // it has unless what they were made from may have changed.
    if (turned || !mLaidOut || mLaidOutFonts != TFontData::GetGeneration() || mLaidOutWrap != mLegacyLineWrap)
        RenderText();
}

namespace {

// The state of the line being built.
struct TLineBuild {
    float pen = 0;   // quarter pixels
    float carry = 0; // pulls the next glyph back under an overhang
    // The last blank past the line start, where the line may break; the blank is dropped there.
    bool blankSeen = false;
    int blankPos = 0;
    float blankPen = 0;
    // A pending soft hyphen; softPen includes its width.
    bool softSeen = false;
    int softPos = 0, softBytes = 0;
    float softPen = 0;
    size_t softRun = 0; // the run the hyphen ends
    bool firstGlyph = true;
    // firstShift moves the pen so the first glyph's left edge lands 4 quarter pixels in.
    float firstShift = 0;
    // Outline widths of the first glyph's run and of the latest one, reserved in the width test.
    float leftOutline = 0, rightOutline = 0;
    // Extra line height from <br pad>.
    int pad = 0;
    bool breakPending = false;
    // The line ended at an alignment tag, whose new alignment applies from the next line.
    bool alignEnded = false;
};

} // namespace

void TTextGraphic::RenderText()
{
    // Records what this layout used so SetRotation can tell when it is stale.
    ++mLayoutCount;
    mLaidOut = true;
    mLaidOutFonts = TFontData::GetGeneration();
    mLaidOutWrap = mLegacyLineWrap;
    mLines.clear();
    mState->Reset(mFont, static_cast<int>(mLineHeight), mColor);
    TMvecFont* fallback = TFontData::GetInstance()->GetMvec(str(TFontData::kFallbackFile));
    mTotalHeight = 0;
    // -1 means the flags decide alignment.
    int alignOverride = -1;
    // Persists across runs and lines until the style's font has a glyph again.
    bool useFallback = false;

    char const* text = mText.c_str();
    int const length = static_cast<int>(mText.length());
    int pos = 0;
    // In 64 bits: a box wider than 2^29 pixels would overflow.
    int64_t const widthQuarters = static_cast<int64_t>(mWidth) * 4;

    while (pos < length) {
        // Each pass of this loop builds one line.
        auto line = std::make_shared<TTextLine>();
        TLineBuild b;
        int const lineStart = pos;
        b.blankPos = lineStart;
        bool prevItalic = false;
        std::vector<TTextRun>& runs = line->mRuns;

        while (pos < length && !b.breakPending) {
            // A new run starts after each tag, font switch or soft hyphen, snapshotting the style
            // state at that point.
            TTextRun run(mState, pos, useFallback ? fallback : nullptr);
            run.mXStart = PenPixels(b.pen);
            float italicMove = 0;
            // Matches the shift Draw adds when italics switch, so measured and drawn pens agree.
            if (run.mItalic != prevItalic) {
                italicMove = run.mScale / 3.0f * (run.mItalic ? run.mFont->GetDescent() : run.mFont->GetAscent());
                b.pen += italicMove;
            }
            prevItalic = run.mItalic;
            // A run that read nothing but a tag gets no size or height, so it does not enlarge the
            // line.
            bool readChar = false;
            bool runDone = false;
            // Set when the line is closed by the width test: the runs to
            // keep are already final.
            bool lineClosed = false;

            while (!runDone) {
                if (pos >= length) {
                    run.mEnd = length - 1;
                    break;
                }
                int consumed = 0, pad = 0, tab = 0;
                bool lineBreak = false, cursor = false, alignChanged = false;
                if (text[pos] == '<' &&
                    mState->ParseTag(text + pos, length - pos, &consumed, &lineBreak, &pad, &cursor, &alignChanged,
                                     &tab)) {
                    // The run ends before the tag; splitting at tags keeps one style per run.
                    run.mEnd = pos - 1;
                    bool const atRunStart = pos == run.mStart;
                    pos += consumed;
                    if (lineBreak || alignChanged)
                        b.breakPending = true;
                    if (alignChanged)
                        b.alignEnded = true;
                    if (lineBreak && pad)
                        b.pad = pad;
                    if (cursor) {
                        run.mCursor = true;
                        // A cursor tag at the very start of the run takes back this run's italic
                        // shift.
                        if (atRunStart)
                            b.pen -= italicMove;
                    }
                    if (lineBreak || cursor)
                        readChar = true;
                    if (tab) {
                        run.mTab = tab;
                        // An absolute jump in quarter pixels; the overhang carry no longer
                        // applies.
                        b.pen = static_cast<float>(tab);
                        b.carry = 0;
                    }
                    break;
                }

                int bytes = 1;
                bool escaped = false;
                unsigned long code = nbTextDecodeChar(text + pos, length - pos, &bytes, &escaped);
                int const charPos = pos;

                if (code == '\n') {
                    // A newline that is the text's last character stays in the run; any other ends
                    // the run before it. Both end the line.
                    run.mEnd = pos + 1 == length ? pos : pos - 1;
                    pos += bytes;
                    readChar = true;
                    b.breakPending = true;
                    break;
                }
                // Blanks at pen 0 are no break point. Any blank drops a pending soft hyphen, so a
                // break prefers the blank.
                if (code == ' ' && b.pen != 0) {
                    b.blankSeen = true;
                    b.blankPos = pos;
                    b.blankPen = b.pen;
                    b.softSeen = false;
                } else if (code == ' ') {
                    b.softSeen = false;
                }
                if (useFallback && HasGlyph(run.mStyleFont, code)) {
                    // The style's own font has it again.
                    run.mEnd = pos - 1;
                    useFallback = false;
                    break;
                }
                int glyph = run.mFont->GetGlyphIndex(code);
                if (glyph < 0) {
                    // Switching to the fallback closes the run; the next run is built with the
                    // fallback as substitute.
                    if (!useFallback && fallback != run.mFont && HasGlyph(fallback, code)) {
                        run.mEnd = pos - 1;
                        useFallback = true;
                        break;
                    }
                    // Neither font has it: skipped, taking no room.
                    pos += bytes;
                    continue;
                }
                // The wider of ink and advance, so a soft hyphen is kept only if it fits fully.
                float const width = run.mScale *
                                    std::max(run.mFont->GetGlyphMaxX(glyph), run.mFont->GetGlyphAdvance(glyph));
                auto overflows = [&](float pen) {
                    // Reserves one pixel plus both outlines. Width 100 gives 400 quarters;
                    // outlines 2 and 2 reserve 20, so a pen of 381 overflows (401).
                    float need = (b.leftOutline + 1 + b.rightOutline) * 4 + pen;
                    return RoundQuarter(need) > widthQuarters;
                };
                if (code == kSoftHyphen) {
                    // A soft hyphen takes room only when the line breaks at
                    // it; one that would not fit is dropped.
                    run.mEnd = pos - 1;
                    pos += bytes;
                    if (!overflows(b.pen + b.carry + width)) {
                        b.softSeen = true;
                        b.softPos = charPos;
                        b.softBytes = bytes;
                        b.softPen = b.pen + b.carry + width;
                        b.softRun = runs.size();
                    }
                    break;
                }

                // Advance over the glyph.
                float const penBefore = b.pen;
                float const carryBefore = b.carry;
                float const startX = b.pen + b.carry;
                float const maxX = run.mFont->GetGlyphMaxX(glyph);
                float const advance = run.mFont->GetGlyphAdvance(glyph);
                // Ink past the advance moves the pen to the ink's end and leaves a negative carry
                // that pulls the next glyph back. Scale 0.1, max x 600, advance 500: the pen gains
                // 60 and carry is -10, so the next glyph starts 50 on, while the width test sees
                // the full ink.
                if (maxX > advance) {
                    b.pen = startX + run.mScale * maxX;
                    b.carry = run.mScale * (advance - maxX);
                } else {
                    b.pen = startX + run.mScale * advance;
                    b.carry = 0;
                }
                if (b.firstGlyph) {
                    b.firstGlyph = false;
                    // A min x of -50 at scale 0.1 gives a shift of 9.
                    b.firstShift = 4 - run.mScale * run.mFont->GetGlyphMinX(glyph);
                    b.pen += b.firstShift;
                    b.leftOutline = run.mOutlineWidth;
                }
                b.rightOutline = run.mOutlineWidth;
                readChar = true;
                pos += bytes;

                if (!overflows(b.pen))
                    continue;

                // The line is full.
                b.breakPending = true;
                lineClosed = true;
                // softRun was runs.size() while the hyphen's run was open, so it indexes that run
                // once pushed. Later runs and the open one are dropped, the hyphen stays in the
                // line and layout restarts after it.
                if (b.softSeen && b.softRun < runs.size()) {
                    // Break at the soft hyphen, which is drawn.
                    runs.erase(runs.begin() + static_cast<long>(b.softRun) + 1, runs.end());
                    TTextRun& last = runs.back();
                    last.mEnd = b.softPos;
                    b.pen = b.softPen;
                    last.mXEnd = PenPixels(b.pen);
                    mState->mFontLevel = last.mFontLevel;
                    pos = b.softPos + b.softBytes;
                } else if (b.blankSeen && b.blankPen != 0) {
                    // Break at the last blank, which is consumed.
                    runs.push_back(run);
                    // The open run is pushed, runs starting after the blank are dropped and the
                    // last kept one ends before it; the font level returns to that run's so
                    // re-read tags nest correctly.
                    while (!runs.empty() && runs.back().mStart > b.blankPos)
                        runs.pop_back();
                    if (!runs.empty()) {
                        runs.back().mEnd = b.blankPos - 1;
                        runs.back().mXEnd = PenPixels(b.blankPen);
                        mState->mFontLevel = runs.back().mFontLevel;
                    }
                    b.pen = b.blankPen;
                    pos = b.blankPos + 1;
                } else if (charPos == lineStart || mLegacyLineWrap) {
                    // The character stays; the line ends after it.
                    run.mEnd = charPos;
                    lineClosed = false;
                } else {
                    // The character starts the next line.
                    run.mEnd = charPos - 1;
                    // The run keeps a size only if it held anything before this character.
                    readChar = run.mEnd >= run.mStart;
                    b.pen = penBefore;
                    b.carry = carryBefore;
                    pos = charPos;
                    lineClosed = false;
                }
                runDone = true;
            }

            if (lineClosed)
                break;
            if (!readChar) {
                run.mSize = 0;
                run.mHeight = 0;
            }
            run.mXEnd = PenPixels(b.pen);
            runs.push_back(run);
        }

        // Finish the line.
        for (TTextRun const& run : runs) {
            // The line is as tall as its tallest run; its baseline is the deepest run height.
            line->mSize = std::max(line->mSize, run.mSize);
            line->mBaseline = std::max(line->mBaseline, run.mHeight);
        }
        line->mSize += b.pad;
        // The low two flag bits: 1 centres, 2 right-aligns; centre wins when both are set.
        int alignment = alignOverride != -1 ? alignOverride : static_cast<int>(mFlags & 3);
        int const r = PenPixels(b.pen);
        if (alignment & 1) {
            // Centred, the line's middle sits at half the width; right-aligned, its end sits one
            // pixel plus the right outline inside. r is the pen in pixels.
            line->mX = static_cast<int>(mWidth / 2);
            line->mXFraction = -static_cast<float>(r) * 0.5f;
        } else if (alignment & 2) {
            line->mX = static_cast<int>(mWidth) - RoundQuarter(b.rightOutline) - 1;
            line->mXFraction = -static_cast<float>(r);
        } else {
            line->mX = RoundQuarter(b.leftOutline);
            line->mXFraction = 0;
        }
        // firstShift converted from quarter pixels to pixels.
        line->mXFraction += b.firstShift * 0.25f + 0.5f;
        if (b.alignEnded)
            alignOverride = mState->CurrentAlignment();
        // Spacing is not included; Draw and Pick add it.
        mTotalHeight += line->mSize;
        mLines.push_back(line);
    }

    // mTop and mYOffset place the block: centred or bottom-aligned within mHeight, otherwise at 0.
    if (mFlags & kVCenter) {
        mTop = static_cast<int>(mHeight / 2);
        mYOffset = -static_cast<float>(mTotalHeight) * 0.5f;
    } else if (mFlags & kBottom) {
        mTop = static_cast<int>(mHeight);
        mYOffset = -static_cast<float>(mTotalHeight);
    } else {
        mTop = 0;
        mYOffset = 0;
    }
}

// --- Queries ---

int TTextGraphic::GetMaxScroll(float scale, int spacing) const
{
    float sum = 0;
    for (int i = static_cast<int>(mLines.size()) - 1; i >= 0; --i) {
        sum += static_cast<float>(mLines[i]->mSize + spacing) * scale;
        if (sum > static_cast<float>(mHeight))
            return i + 1;
    }
    return 0;
}

namespace {

size_t FirstLine(float scroll)
{
    // The whole part of the scroll, as Draw uses it.
    return scroll > 0 ? static_cast<size_t>(scroll) : 0;
}

} // namespace

str TTextGraphic::Pick(TPoint const& point, int spacing) const
{
    // In layout units, unscaled; the first shown line starts at the block's top.
    float y = static_cast<float>(mTop) + mYOffset;
    float const px = static_cast<float>(point.x);
    float const py = static_cast<float>(point.y);
    for (size_t i = FirstLine(mScroll); i < mLines.size(); ++i) {
        TTextLine const& line = *mLines[i];
        // The band each line answers includes the spacing above it.
        if (py >= y - static_cast<float>(spacing) && py < y + static_cast<float>(line.mSize)) {
            for (TTextRun const& run : line.mRuns) {
                float left = static_cast<float>(line.mX + run.mXStart) + line.mXFraction;
                float right = static_cast<float>(line.mX + run.mXEnd) + line.mXFraction;
                // The first run across the point gives its link, empty when it has none.
                if (left <= px && px < right)
                    return run.mLink;
            }
        }
        y += static_cast<float>(line.mSize + spacing);
    }
    return str();
}

bool TTextGraphic::Rollover(TPoint const* point, int spacing)
{
    // A null point clears the rollover. The result is true only when the link changed; the link is
    // part of Draw's key, so the next screen Draw records anew.
    str link = point ? Pick(*point, spacing) : str();
    if (link == mRolloverLink)
        return false;
    mRolloverLink = link;
    return true;
}

void TTextGraphic::GetTextBounds(TRect* rect, float scale) const
{
    bool any = false;
    int left = 0, right = 0;
    for (size_t i = FirstLine(mScroll); i < mLines.size(); ++i) {
        TTextLine const& line = *mLines[i];
        if (line.mRuns.empty())
            continue;
        // Run positions are scaled but the line start is not; the sums are truncated toward zero.
        float const fraction = scale * line.mXFraction;
        int l = static_cast<int>(static_cast<float>(line.mX) + scale * static_cast<float>(line.mRuns.front().mXStart) +
                                 fraction);
        int r = static_cast<int>(static_cast<float>(line.mX) + scale * static_cast<float>(line.mRuns.back().mXEnd) +
                                 fraction);
        left = any ? std::min(left, l) : l;
        right = any ? std::max(right, r) : r;
        any = true;
    }
    // With no line holding runs the box is 0 wide at the left edge.
    rect->left = any ? left : 0;
    rect->right = right;
    // Top and height scale as Draw places them outside sprite mode.
    rect->top = mTop + static_cast<int>(scale * mYOffset);
    rect->bottom = static_cast<int>(static_cast<float>(rect->top) + static_cast<float>(mTotalHeight) * scale);
}
