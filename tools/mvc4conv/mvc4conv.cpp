// mvc4conv: converts a TrueType font into the engine's vector font format
// (MVC4), and lists the glyphs of an MVC4 file.
//
//   mvc4conv INPUT.ttf OUTPUT.mvec   convert
//   mvc4conv --list FILE.mvec        print each glyph's code, metrics and
//                                    program length
//
// Outlines are read unhinted in font units and scaled to 100 design units
// per em (stored in 1/128 units, y down). TrueType fills by the non-zero
// rule and the format by the even-odd rule per fill layer: where the two
// differ (overlapping contours) the contours are spread over the format's
// two fill layers, and a glyph that still differs is reported.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "nblib/files/atomicwrite.h"
#include "nblib/render/mvecfont.h"

namespace {

constexpr double kUnitsPerEm = 100.0;
constexpr double kStoreUnit = 128.0;
// Outline copies are kept at this many steps per font unit, so the
// implied on-curve midpoints of TrueType contours stay exact.
constexpr int kFine = 64;
// Size (pixels per em) at which the fill rules are compared.
constexpr int kCheckPpem = 256;
// A rendition differs when this many pixels differ by more than this much.
// Layers are compared by the larger coverage of the two, which falls short
// by up to a half along a seam where two contours meet inside a pixel: a
// hole or a blot differs by nearly all of the range.
constexpr int kDifferingPixels = 2;
constexpr int kDifferingCoverage = 160;

// One contour as opcodes of the format (without the region opcode).
struct Contour {
    std::vector<unsigned char> ops;
    double area = 0;            // signed, in fine units
    int firstPoint, lastPoint;  // in the glyph's outline
};

struct Glyph {
    uint32_t code;
    int16_t minX = 0, maxX = 0, top = 0, bottom = 0, advance = 0;
    std::vector<unsigned char> program;
};

struct Converter {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    double scale = 1;  // stored units per fine unit
    bool overflow = false;
    uint32_t code = 0;

    int16_t Store(double fineValue)
    {
        double v = std::round(fineValue * scale);
        if (v < -32768 || v > 32767) {
            overflow = true;
            v = std::max(-32768.0, std::min(32767.0, v));
        }
        return static_cast<int16_t>(v);
    }
};

void PutS16(std::vector<unsigned char>& out, int16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((static_cast<uint16_t>(v) >> 8) & 0xFF));
}

void PutU16(std::vector<unsigned char>& out, unsigned v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

struct DecomposeState {
    Converter* conv;
    Contour* contour;
    FT_Vector last;
};

void Point(DecomposeState* s, FT_Vector const* v)
{
    PutS16(s->contour->ops, s->conv->Store(static_cast<double>(v->x)));
    PutS16(s->contour->ops, s->conv->Store(-static_cast<double>(v->y)));
}

int MoveTo(FT_Vector const* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    s->contour->ops.push_back(TMvecFont::kOpMove);
    Point(s, to);
    s->last = *to;
    return 0;
}

int LineTo(FT_Vector const* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    s->contour->ops.push_back(TMvecFont::kOpLine);
    Point(s, to);
    s->contour->area += double(s->last.x) * to->y - double(to->x) * s->last.y;
    s->last = *to;
    return 0;
}

int ConicTo(FT_Vector const* control, FT_Vector const* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    s->contour->ops.push_back(TMvecFont::kOpCurve);
    Point(s, control);
    Point(s, to);
    // The polygon through the control point is close enough for the sign.
    s->contour->area += double(s->last.x) * control->y - double(control->x) * s->last.y;
    s->contour->area += double(control->x) * to->y - double(to->x) * control->y;
    s->last = *to;
    return 0;
}

// TrueType has no cubic curves; one quadratic stands in for a stray one.
int CubicTo(FT_Vector const* c1, FT_Vector const* c2, FT_Vector const* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    FT_Vector control;
    control.x = (3 * (c1->x + c2->x) - s->last.x - to->x) / 4;
    control.y = (3 * (c1->y + c2->y) - s->last.y - to->y) / 4;
    return ConicTo(&control, to, user);
}

// A glyph's outline copied at fine resolution, with the means to render
// any subset of its contours under either fill rule.
struct FineOutline {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;

    explicit FineOutline(FT_Outline const& o)
    {
        for (int i = 0; i < o.n_points; ++i) {
            points.push_back(FT_Vector{o.points[i].x * kFine, o.points[i].y * kFine});
            tags.push_back(o.tags[i]);
        }
        for (int c = 0; c < o.n_contours; ++c)
            ends.push_back(o.contours[c]);
    }
    int First(int c) const { return c == 0 ? 0 : ends[c - 1] + 1; }
};

// A grey rendition of some contours: `upem` font units to kCheckPpem pixels.
std::vector<unsigned char> Render(Converter& conv, FineOutline const& fine, std::vector<int> const& contours,
                                  bool evenOdd, FT_BBox const& box, int width, int height)
{
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    double toPixels = 64.0 * kCheckPpem / conv.face->units_per_EM / kFine; // 26.6 per fine unit
    for (int c : contours) {
        for (int i = fine.First(c); i <= fine.ends[c]; ++i) {
            FT_Vector v = fine.points[i];
            points.push_back(FT_Vector{static_cast<FT_Pos>(std::lround((v.x - box.xMin) * toPixels)) + 64,
                                       static_cast<FT_Pos>(std::lround((v.y - box.yMin) * toPixels)) + 64});
            tags.push_back(fine.tags[i]);
        }
        ends.push_back(static_cast<short>(points.size() - 1));
    }
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height, 0);
    if (points.empty())
        return pixels;
    FT_Outline outline{};
    outline.n_points = static_cast<short>(points.size());
    outline.n_contours = static_cast<short>(ends.size());
    outline.points = points.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    outline.flags = evenOdd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
    FT_Bitmap bitmap{};
    bitmap.rows = static_cast<unsigned>(height);
    bitmap.width = static_cast<unsigned>(width);
    bitmap.pitch = width;
    bitmap.buffer = pixels.data();
    bitmap.num_grays = 256;
    bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(conv.library, &outline, &bitmap);
    return pixels;
}

// The number of pixels where two renditions differ plainly.
int Difference(std::vector<unsigned char> const& a, std::vector<unsigned char> const& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += std::abs(int(a[i]) - int(b[i])) > kDifferingCoverage;
    return n;
}

std::vector<unsigned char> Union(std::vector<unsigned char> a, std::vector<unsigned char> const& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = std::max(a[i], b[i]);
    return a;
}

// Spreads the contours over two fill layers so that the union of their
// even-odd renditions matches the non-zero rendition of the glyph. False
// when no spread found matches.
bool SplitLayers(Converter& conv, FineOutline const& fine, std::vector<Contour> const& contours,
                 std::vector<int> layers[2])
{
    FT_Outline view{};
    view.n_points = static_cast<short>(fine.points.size());
    view.n_contours = static_cast<short>(fine.ends.size());
    view.points = const_cast<FT_Vector*>(fine.points.data());
    view.tags = const_cast<char*>(fine.tags.data());
    view.contours = const_cast<short*>(fine.ends.data());
    FT_BBox box;
    FT_Outline_Get_CBox(&view, &box);
    double toPixels = double(kCheckPpem) / conv.face->units_per_EM / kFine;
    int width = static_cast<int>((box.xMax - box.xMin) * toPixels) + 4;
    int height = static_cast<int>((box.yMax - box.yMin) * toPixels) + 4;

    std::vector<int> all;
    for (size_t c = 0; c < contours.size(); ++c)
        all.push_back(static_cast<int>(c));
    if (Difference(Render(conv, fine, all, false, box, width, height),
                   Render(conv, fine, all, true, box, width, height)) < kDifferingPixels) {
        layers[0] = all;
        return true;
    }
    // Larger contours first, so that an outline is placed before its holes;
    // each goes to the first layer where the glyph so far still matches.
    std::vector<int> order = all;
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return std::fabs(contours[a].area) > std::fabs(contours[b].area); });
    std::vector<int> placed;
    bool exact = true;
    for (int c : order) {
        placed.push_back(c);
        std::vector<unsigned char> want = Render(conv, fine, placed, false, box, width, height);
        int best = 0, bestError = -1;
        for (int l = 0; l < 2; ++l) {
            layers[l].push_back(c);
            int error = Difference(Union(Render(conv, fine, layers[0], true, box, width, height),
                                         Render(conv, fine, layers[1], true, box, width, height)),
                                   want);
            layers[l].pop_back();
            if (bestError < 0 || error < bestError) {
                best = l;
                bestError = error;
            }
            if (error < kDifferingPixels)
                break;
        }
        layers[best].push_back(c);
        if (bestError >= kDifferingPixels)
            exact = false;
    }
    return exact;
}

bool ConvertGlyph(Converter& conv, FT_UInt index, Glyph& glyph, bool& layered)
{
    if (FT_Load_Glyph(conv.face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
        return false;
    FT_GlyphSlot slot = conv.face->glyph;
    glyph.advance = conv.Store(static_cast<double>(slot->metrics.horiAdvance) * kFine);
    layered = false;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_contours <= 0) {
        glyph.program.assign(1, TMvecFont::kOpEnd);
        return true;
    }
    FT_BBox bbox;
    FT_Outline_Get_BBox(&slot->outline, &bbox);
    glyph.minX = conv.Store(static_cast<double>(bbox.xMin) * kFine);
    glyph.maxX = conv.Store(static_cast<double>(bbox.xMax) * kFine);
    glyph.top = conv.Store(-static_cast<double>(bbox.yMax) * kFine);
    glyph.bottom = conv.Store(-static_cast<double>(bbox.yMin) * kFine);

    FineOutline fine(slot->outline);
    std::vector<Contour> contours(fine.ends.size());
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    for (size_t c = 0; c < contours.size(); ++c) {
        FT_Outline one{};
        int first = fine.First(static_cast<int>(c));
        short end = static_cast<short>(fine.ends[c] - first);
        one.n_points = static_cast<short>(end + 1);
        one.n_contours = 1;
        one.points = fine.points.data() + first;
        one.tags = fine.tags.data() + first;
        one.contours = &end;
        DecomposeState state{&conv, &contours[c], FT_Vector{0, 0}};
        FT_Outline_Decompose(&one, &funcs, &state);
    }

    std::vector<int> layers[2];
    bool exact = SplitLayers(conv, fine, contours, layers);
    glyph.program = {TMvecFont::kOpRegion, 1};
    for (int c : layers[0])
        glyph.program.insert(glyph.program.end(), contours[c].ops.begin(), contours[c].ops.end());
    if (!layers[1].empty()) {
        layered = true;
        glyph.program.push_back(TMvecFont::kOpLayer);
        glyph.program.push_back(TMvecFont::kOpRegion);
        glyph.program.push_back(1);
        for (int c : layers[1])
            glyph.program.insert(glyph.program.end(), contours[c].ops.begin(), contours[c].ops.end());
    }
    glyph.program.push_back(TMvecFont::kOpEnd);
    if (!exact)
        std::fprintf(stderr, "mvc4conv: U+%04X still differs from its non-zero fill\n", glyph.code);
    return true;
}

// The characters of the engine's fonts: Latin-1, Latin Extended-A, the
// punctuation of the game's texts and the faces of the emoticons block that
// a player may type into a name (those the face has).
std::vector<uint32_t> CharacterSet()
{
    std::vector<uint32_t> codes;
    for (uint32_t c = 0x20; c <= 0x7E; ++c)
        codes.push_back(c);
    for (uint32_t c = 0xA0; c <= 0x17F; ++c)
        codes.push_back(c);
    for (uint32_t c : {0x2013u, 0x2014u, 0x2018u, 0x2019u, 0x201Au, 0x201Cu, 0x201Du, 0x201Eu, 0x2020u, 0x2021u,
                       0x2022u, 0x2026u, 0x2030u, 0x2039u, 0x203Au, 0x20ACu, 0x2122u})
        codes.push_back(c);
    for (uint32_t c = 0x1F600; c <= 0x1F64F; ++c)
        codes.push_back(c);
    return codes;
}

int Convert(char const* input, char const* output)
{
    Converter conv;
    if (FT_Init_FreeType(&conv.library) != 0) {
        std::fprintf(stderr, "mvc4conv: FreeType cannot start\n");
        return 1;
    }
    if (FT_New_Face(conv.library, input, 0, &conv.face) != 0 || !FT_IS_SCALABLE(conv.face)) {
        std::fprintf(stderr, "mvc4conv: %s is not a scalable font\n", input);
        FT_Done_FreeType(conv.library);
        return 1;
    }
    conv.scale = kUnitsPerEm * kStoreUnit / conv.face->units_per_EM / kFine;

    std::map<uint32_t, Glyph> glyphs;
    std::string layeredCodes;
    for (uint32_t code : CharacterSet()) {
        FT_UInt index = FT_Get_Char_Index(conv.face, code);
        // The soft hyphen is drawn as a hyphen when the face has no glyph of its own.
        if (index == 0 && code == 0xAD)
            index = FT_Get_Char_Index(conv.face, '-');
        if (index == 0)
            continue;
        Glyph glyph;
        glyph.code = code;
        conv.code = code;
        bool layered = false;
        if (!ConvertGlyph(conv, index, glyph, layered)) {
            std::fprintf(stderr, "mvc4conv: U+%04X cannot be loaded\n", code);
            continue;
        }
        if (layered) {
            char name[16];
            std::snprintf(name, sizeof name, " U+%04X", code);
            layeredCodes += name;
        }
        glyphs[code] = std::move(glyph);
    }
    if (conv.overflow)
        std::fprintf(stderr, "mvc4conv: some coordinates did not fit 16 bits and were clamped\n");
    FT_Done_Face(conv.face);
    FT_Done_FreeType(conv.library);

    std::vector<unsigned char> file = {'M', 'V', 'C', '4'};
    PutU16(file, static_cast<unsigned>(glyphs.size()));
    file.resize(TMvecFont::kHeaderSize, 0);
    uint32_t offset = static_cast<uint32_t>(TMvecFont::kHeaderSize + TMvecFont::kRecordSize * glyphs.size());
    for (auto const& [code, g] : glyphs) {
        PutU32(file, code);
        PutS16(file, g.minX);
        PutS16(file, g.maxX);
        PutS16(file, g.top);
        PutS16(file, g.bottom);
        PutS16(file, g.advance);
        PutU32(file, offset);
        offset += static_cast<uint32_t>(g.program.size());
    }
    for (auto const& entry : glyphs)
        file.insert(file.end(), entry.second.program.begin(), entry.second.program.end());

    if (!nbWriteOutputFile(output, file.data(), file.size())) {
        std::fprintf(stderr, "mvc4conv: cannot write %s\n", output);
        return 1;
    }
    std::printf("mvc4conv: %s: %zu glyphs, %zu bytes; on two fill layers:%s\n", output, glyphs.size(), file.size(),
                layeredCodes.empty() ? " none" : layeredCodes.c_str());
    return 0;
}

// The bytes of a program up to and including its end opcode, within `size`.
size_t ProgramLength(unsigned char const* p, size_t size)
{
    size_t pos = 0;
    while (pos < size) {
        unsigned char op = p[pos];
        if (TMvecFont::OpcodeLength(op) == 0)
            return pos + 1;
        pos += static_cast<size_t>(TMvecFont::OpcodeLength(op));
        if (op == TMvecFont::kOpEnd)
            break;
    }
    return std::min(pos, size);
}

int List(char const* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mvc4conv: cannot read %s\n", path);
        return 1;
    }
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* image = new unsigned char[bytes.size() ? bytes.size() : 1];
    std::copy(bytes.begin(), bytes.end(), image);
    TMvecFont font(image, bytes.size());
    if (!TMvecFont::IsFontImage(image, bytes.size())) {
        std::fprintf(stderr, "mvc4conv: %s is not an MVC4 font\n", path);
        return 1;
    }
    std::printf("%s: %d glyphs, ascent %g, descent %g\n", path, font.GetGlyphCount(), font.GetAscent(),
                font.GetDescent());
    std::printf("code    minX     maxX     top      bottom   advance  program\n");
    for (int i = 0; i < font.GetGlyphCount(); ++i) {
        std::printf("U+%04lX  %-8g %-8g %-8g %-8g %-8g %zu\n", font.GetGlyphCode(i), font.GetGlyphMinX(i),
                    font.GetGlyphMaxX(i), font.GetGlyphTop(i), font.GetGlyphBottom(i), font.GetGlyphAdvance(i),
                    ProgramLength(font.GetGlyphData(i), font.GetGlyphDataSize(i)));
    }
    return 0;
}

void Usage()
{
    std::fprintf(stderr, "usage: mvc4conv INPUT.ttf OUTPUT.mvec\n       mvc4conv --list FILE.mvec\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        return List(argv[2]);
    if (argc == 3 && argv[1][0] != '-')
        return Convert(argv[1], argv[2]);
    Usage();
    return 2;
}
