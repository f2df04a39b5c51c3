// TMvecFont: a vector font file ("MVC4") held whole in memory. It answers
// the metric and lookup questions of text layout and hands glyph programs
// to the rasteriser (TNbMiniVecDraw).
//
// File layout, little-endian: "MVC4", a 16-bit glyph count, 6 reserved
// bytes, then one 18-byte record per glyph sorted by code (code u32, minX,
// maxX, top, bottom, advance as s16, program offset u32), then the glyph
// programs. Coordinates are in 1/128 of a design unit, y down, baseline 0.
//
// Glyph program opcodes: 1 next fill layer, 2 r / 3 r region numbers,
// 4 x y move, 5 x y line, 6 cx cy x y quadratic curve, 7 r g b define a
// colour, 8 end. Operands of 4, 5, 6 are s16.
#pragma once

#include <cstddef>
#include <cstdint>

// The share of a line given to leading above and below the glyphs.
extern float gLSTop;
extern float gLSBot;

class TMvecFont {
public:
    enum {
        kOpLayer = 1,
        kOpRegion = 2,
        kOpRegion2 = 3,
        kOpMove = 4,
        kOpLine = 5,
        kOpCurve = 6,
        kOpColour = 7,
        kOpEnd = 8,
    };
    // The bytes of an instruction with its operands; 0 for an opcode the
    // format does not have.
    static constexpr int OpcodeLength(unsigned char op)
    {
        constexpr int lengths[9] = {0, 1, 2, 2, 5, 5, 9, 4, 1};
        return op <= 8 ? lengths[op] : 0;
    }
    static constexpr size_t kHeaderSize = 12;
    static constexpr size_t kRecordSize = 18;

    // Takes ownership of a file image of `length` bytes made with new[].
    // Nothing is read beyond `length`: an image too short for its table is
    // a font without glyphs, a program offset outside the image gives a
    // glyph without outline.
    TMvecFont(unsigned char* image, size_t length);
    // True when the image starts with the "MVC4" header and holds the whole
    // glyph table it announces; anything else is not a font.
    static bool IsFontImage(unsigned char const* image, size_t length);
    ~TMvecFont();
    TMvecFont(TMvecFont const&) = delete;
    TMvecFont& operator=(TMvecFont const&) = delete;

    int GetGlyphCount() const { return mGlyphCount; }
    // -1 when the font has no glyph for the code.
    int GetGlyphIndex(unsigned long code) const;
    unsigned long GetGlyphCode(int index) const;
    // The glyph's program, null for a bad index. The program may run at
    // most GetGlyphDataSize bytes (to the end of the image).
    unsigned char const* GetGlyphData(int index) const;
    size_t GetGlyphDataSize(int index) const;

    // Record values in design units; 0 for a bad index.
    float GetGlyphMinX(int index) const;
    float GetGlyphMaxX(int index) const;
    float GetGlyphTop(int index) const;
    float GetGlyphBottom(int index) const;
    float GetGlyphAdvance(int index) const;
    // The vertical squeeze that keeps a tall glyph inside the line box;
    // 1.0 for a bad index.
    float GetGlyphScaleY(int index) const;

    float GetAscent() const { return mAscent; }
    float GetDescent() const { return mDescent; }
    float GetLinePercent() const;
    float GetLeading(bool top) const;
    bool GetForceBold() const { return mForceBold; }
    float GetBoldScale() const { return mBoldScale; }

private:
    int16_t RecordS16(int index, size_t field) const;

    unsigned char* mData;
    size_t mLength;
    int mGlyphCount = 0;
    uint32_t* mCodes = nullptr;
    float* mScaleY = nullptr;
    float mAscent = 0;
    float mDescent = 0;
    bool mForceBold = false;
    float mBoldScale = 1.0f;
};
