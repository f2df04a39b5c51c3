// Vector fonts made in the test: glyph programs and whole MVC4 images with
// chosen metrics, written byte by byte as the format lays them out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "nblib/render/mvecfont.h"

// A glyph program; coordinates in design units.
struct TestProgram {
    std::vector<unsigned char> bytes;

    TestProgram& Op(unsigned char op)
    {
        bytes.push_back(op);
        return *this;
    }
    TestProgram& Region(unsigned char r = 1) { return Op(TMvecFont::kOpRegion).Op(r); }
    TestProgram& Layer() { return Op(TMvecFont::kOpLayer); }
    TestProgram& Colour(unsigned char r, unsigned char g, unsigned char b)
    {
        return Op(TMvecFont::kOpColour).Op(r).Op(g).Op(b);
    }
    TestProgram& Move(float x, float y) { return Op(TMvecFont::kOpMove).Coord(x).Coord(y); }
    TestProgram& Line(float x, float y) { return Op(TMvecFont::kOpLine).Coord(x).Coord(y); }
    TestProgram& Curve(float cx, float cy, float x, float y)
    {
        return Op(TMvecFont::kOpCurve).Coord(cx).Coord(cy).Coord(x).Coord(y);
    }
    TestProgram& Rect(float x0, float y0, float x1, float y1)
    {
        return Move(x0, y0).Line(x1, y0).Line(x1, y1).Line(x0, y1).Line(x0, y0);
    }
    TestProgram& End() { return Op(TMvecFont::kOpEnd); }
    TestProgram& Coord(float v)
    {
        auto s = static_cast<int16_t>(std::lround(v * 128));
        bytes.push_back(static_cast<unsigned char>(s & 0xFF));
        bytes.push_back(static_cast<unsigned char>((static_cast<uint16_t>(s) >> 8) & 0xFF));
        return *this;
    }
};

// A glyph record; metrics in design units.
struct TestGlyph {
    uint32_t code;
    float minX = 0, maxX = 0, top = 0, bottom = 0, advance = 0;
    std::vector<unsigned char> program = {TMvecFont::kOpEnd};
};

inline void PutLE(std::vector<unsigned char>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

// The file image of the glyphs, records sorted by code.
inline std::vector<unsigned char> BuildMvecImage(std::vector<TestGlyph> glyphs)
{
    std::sort(glyphs.begin(), glyphs.end(), [](TestGlyph const& a, TestGlyph const& b) { return a.code < b.code; });
    std::vector<unsigned char> out = {'M', 'V', 'C', '4'};
    PutLE(out, static_cast<uint32_t>(glyphs.size()), 2);
    out.resize(TMvecFont::kHeaderSize, 0);
    uint32_t offset = static_cast<uint32_t>(TMvecFont::kHeaderSize + TMvecFont::kRecordSize * glyphs.size());
    auto s16 = [&](float v) { PutLE(out, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 128))), 2); };
    for (TestGlyph const& g : glyphs) {
        PutLE(out, g.code, 4);
        s16(g.minX);
        s16(g.maxX);
        s16(g.top);
        s16(g.bottom);
        s16(g.advance);
        PutLE(out, offset, 4);
        offset += static_cast<uint32_t>(g.program.size());
    }
    for (TestGlyph const& g : glyphs)
        out.insert(out.end(), g.program.begin(), g.program.end());
    return out;
}

// A font on a copy of the image (the font owns its copy).
inline TMvecFont* NewMvecFont(std::vector<unsigned char> const& image, size_t length = SIZE_MAX)
{
    length = std::min(length, image.size());
    auto* copy = new unsigned char[length ? length : 1];
    std::copy(image.begin(), image.begin() + static_cast<long>(length), copy);
    return new TMvecFont(copy, length);
}
