/*
 * Reads metrics and glyph programs straight out of an owned MVC4 font image. The constructor
 * checks the image, then copies the glyph codes into mCodes for binary search. After that it
 * derives the font's ascent and descent and a per-glyph vertical scale from the record fields; all
 * three need mCodes to be filled first. Accessors read the record table on each call and return
 * neutral values for out-of-range indices. This also covers an image that failed the check and so
 * has no glyphs.
 */
#include "nblib/render/mvecfont.h"

#include <algorithm>
#include <cstring>

// Every font shares these values. A font's stored scales are fixed at construction, while
// GetLinePercent and GetLeading read the values fresh on each call.
float gLSTop = 0.15f;
float gLSBot = 0.05f;

namespace {

// A glyph whose program lies outside the image has no outline.
unsigned char const kEmptyProgram[1] = {TMvecFont::kOpEnd};

uint32_t ReadU32(unsigned char const* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

enum { kFieldCode = 0, kFieldMinX = 4, kFieldMaxX = 6, kFieldTop = 8, kFieldBottom = 10, kFieldAdvance = 12,
       kFieldOffset = 14 };

constexpr float kUnit = 0.0078125f; // 1/128

} // namespace

bool TMvecFont::IsFontImage(unsigned char const* image, size_t length)
{
    if (!image || length < kHeaderSize || std::memcmp(image, "MVC4", 4) != 0)
        return false;
    // The glyph count is little-endian in bytes 4 and 5, so 3 glyphs need an image of at least 12
    // + 3*18 = 66 bytes.
    size_t count = size_t(image[4]) | size_t(image[5]) << 8;
    return length >= kHeaderSize + kRecordSize * count;
}

TMvecFont::TMvecFont(unsigned char* image, size_t length)
    : mData(image), mLength(image ? length : 0)
{
    // A rejected image keeps mGlyphCount at 0 and null arrays, but mData stays owned and the
    // destructor frees it.
    if (!IsFontImage(mData, mLength))
        return;
    size_t count = size_t(mData[4]) | size_t(mData[5]) << 8;
    mGlyphCount = static_cast<int>(count);
    mCodes = new uint32_t[count ? count : 1];
    mScaleY = new float[count ? count : 1];
    for (int i = 0; i < mGlyphCount; ++i)
        mCodes[i] = ReadU32(mData + kHeaderSize + kRecordSize * i + kFieldCode);

    // The ascent is the cap height of 'W'; a font without one takes its
    // tallest capital instead.
    int w = GetGlyphIndex('W');
    if (w >= 0) {
        // Tops are negative above the baseline because y points down, so the negation makes the
        // ascent positive.
        mAscent = -GetGlyphTop(w);
    } else {
        for (unsigned long c = 'A'; c <= 'Z'; ++c) {
            int i = GetGlyphIndex(c);
            if (i >= 0)
                mAscent = std::max(mAscent, -GetGlyphTop(i));
        }
    }
    // The descent is the deepest ASCII glyph but the underscore.
    for (int i = 0; i < mGlyphCount; ++i)
        if (mCodes[i] < 128 && mCodes[i] != '_')
            mDescent = std::max(mDescent, GetGlyphBottom(i));

    // With gLSTop 0.15 and gLSBot 0.05 the glyphs fill 0.8 of the line and leading is a quarter of
    // ascent plus descent. Ascent 10 and descent 2 give leading 3, above 12.25 and below 2.75.
    float leading = (mAscent + mDescent) * (gLSTop + gLSBot) / (1 - gLSTop - gLSBot);
    float above = mAscent + leading * gLSTop / (gLSTop + gLSBot);
    float below = mDescent + leading * gLSBot / (gLSTop + gLSBot);
    for (int i = 0; i < mGlyphCount; ++i) {
        // A side with no room (divisor 0) does not squeeze.
        float a = above != 0 ? -GetGlyphTop(i) / above : 0;
        float b = below != 0 ? GetGlyphBottom(i) / below : 0;
        // The larger overshoot ratio wins. A top of -14 against above 12.25 gives a = 1.143 and a
        // scale of 0.875; a glyph that fits keeps 1.
        float m = std::max(a, b);
        mScaleY[i] = m > 1 ? 1 / m : 1.0f;
    }
}

TMvecFont::~TMvecFont()
{
    delete[] mData;
    delete[] mCodes;
    delete[] mScaleY;
}

int TMvecFont::GetGlyphIndex(unsigned long code) const
{
    // Binary search over mCodes, which depends on the table being sorted by ascending code.
    int low = 0;
    int high = mGlyphCount - 1;
    while (low <= high) {
        int mid = (low + high) / 2;
        if (mCodes[mid] == code)
            return mid;
        if (mCodes[mid] < code)
            low = mid + 1;
        else
            high = mid - 1;
    }
    return -1;
}

unsigned long TMvecFont::GetGlyphCode(int index) const
{
    return index >= 0 && index < mGlyphCount ? mCodes[index] : 0;
}

unsigned char const* TMvecFont::GetGlyphData(int index) const
{
    if (index < 0 || index >= mGlyphCount)
        return nullptr;
    size_t offset = ReadU32(mData + kHeaderSize + kRecordSize * index + kFieldOffset);
    // An offset at or past the end of the image gets the one-byte end program rather than a
    // pointer outside the image.
    return offset < mLength ? mData + offset : kEmptyProgram;
}

size_t TMvecFont::GetGlyphDataSize(int index) const
{
    unsigned char const* program = GetGlyphData(index);
    if (!program)
        return 0;
    if (program == kEmptyProgram)
        return sizeof kEmptyProgram;
    // The format stores no program length, so a program's size is everything from its start to the
    // end of the image.
    return mLength - static_cast<size_t>(program - mData);
}

int16_t TMvecFont::RecordS16(int index, size_t field) const
{
    // Reads the two little-endian bytes at the field's place in the glyph's record; callers check
    // the index first.
    unsigned char const* p = mData + kHeaderSize + kRecordSize * index + field;
    return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8));
}

float TMvecFont::GetGlyphMinX(int index) const
{
    return index >= 0 && index < mGlyphCount ? RecordS16(index, kFieldMinX) * kUnit : 0;
}

float TMvecFont::GetGlyphMaxX(int index) const
{
    return index >= 0 && index < mGlyphCount ? RecordS16(index, kFieldMaxX) * kUnit : 0;
}

float TMvecFont::GetGlyphTop(int index) const
{
    return index >= 0 && index < mGlyphCount ? RecordS16(index, kFieldTop) * kUnit : 0;
}

float TMvecFont::GetGlyphBottom(int index) const
{
    return index >= 0 && index < mGlyphCount ? RecordS16(index, kFieldBottom) * kUnit : 0;
}

float TMvecFont::GetGlyphAdvance(int index) const
{
    return index >= 0 && index < mGlyphCount ? RecordS16(index, kFieldAdvance) * kUnit : 0;
}

float TMvecFont::GetGlyphScaleY(int index) const
{
    return index >= 0 && index < mGlyphCount ? mScaleY[index] : 1.0f;
}

float TMvecFont::GetLinePercent() const
{
    return 1 - gLSTop - gLSBot;
}

float TMvecFont::GetLeading(bool top) const
{
    // Same leading as in the constructor, split between top and bottom in the ratio gLSTop to
    // gLSBot.
    float total = (mAscent + mDescent) * (gLSTop + gLSBot) / (1 - gLSTop - gLSBot);
    return total * (top ? gLSTop : gLSBot) / (gLSTop + gLSBot);
}
