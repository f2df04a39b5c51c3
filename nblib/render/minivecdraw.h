// TNbMiniVecDraw: the glyph rasteriser. It scan-converts glyph programs
// (see mvecfont.h) at a quarter pixel in both directions into anti-aliased
// horizontal spans. On the screen, a rendition's spans are copied once into
// the glyph atlas (per palette row, the coverage level of each pixel) and
// every draw of it is one textured quad per palette row, batched by the
// renderer with the sprites; into the locked pixels of a texture the spans
// are written directly. Every rendition of a glyph (program, quarter-pixel
// phase, scales, strokes, italic, rotation) is rasterised once; later draws
// take its spans or its atlas slot from the cache, coloured by the current
// palette.
//
// One instance serves the program: made and calibrated when the display is
// first set up, deleted at shut-down. Glyph programs are keyed by address,
// so a program must stay where it is as long as the rasteriser lives (the
// font cache never frees its fonts); programs built on the fly go through
// DrawTransient, which keys them by content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nblib/base/colour.h"
#include "nblib/render/glyphatlas.h"
#include "nblib/render/vertex.h"

class TTexture;
class TMvecFont;

// The quads that draws of the rasteriser sent to the renderer, kept to be
// sent again while nothing they were made from has changed.
struct TQuadRecording {
    std::vector<TTransformedLitVert> verts;
    std::vector<std::pair<int, size_t>> pages; // atlas page, first vertex
    unsigned long serial = 0, stamp = 0;
    TColor32 regionColour; // palette row 2, which glyph programs set
    bool complete = false;
};

class TNbMiniVecDraw {
public:
    TNbMiniVecDraw();
    virtual ~TNbMiniVecDraw();
    TNbMiniVecDraw(TNbMiniVecDraw const&) = delete;
    TNbMiniVecDraw& operator=(TNbMiniVecDraw const&) = delete;

    // The program's rasteriser: null until the display is first set up.
    static TNbMiniVecDraw* GetInstance();
    // Makes and calibrates the program's rasteriser once; later calls
    // return it.
    static TNbMiniVecDraw* CreateInstance();
    static void DeleteInstance();

    // Pixel-centre offsets of the drawn lines: 0.25 at first, 0.5 after.
    void Calibrate();
    // Places the following glyphs at (x, y) pixels and selects the target:
    // an empty one is the screen, a texture is locked and drawn into.
    bool Start(float x, float y, std::shared_ptr<TTexture> target);
    // Fills the palette row of a colour slot: 1 is the text colour, 255 the
    // first stroke, 254 the second, the others the region colours of
    // multi-coloured glyphs.
    void SetColor(int slot, TColor const& colour, float alpha);
    // Draws one glyph program at (x, y) quarter pixels from the Start
    // position. The program runs at most `length` bytes.
    void Draw(unsigned char const* program, size_t length, int x, int y);
    // A glyph of a font (nothing for an index the font lacks).
    void DrawGlyph(TMvecFont const& font, int index, int x, int y);
    // A program built in a temporary buffer: keyed by its bytes, so two
    // different programs built at one address never share a cache entry.
    void DrawTransient(unsigned char const* program, size_t length, int x, int y);
    // Draws the batched spans and atlas quads and empties the batches.
    void Flush();
    // Flush; a locked target texture is unlocked (uploaded), the screen
    // marked dirty, and the target dropped.
    void Stop();

    // The atlases of every rasteriser give back their textures: the
    // display handler, and with it the GL context, is going away.
    static void ReleaseAtlases();
    TGlyphAtlas const& GetAtlas() const { return mAtlas; }

    // Everything drawn until EndRecording is also kept in the recording;
    // it is complete when all of it was quads of renditions already in the
    // atlas (nothing rasterised, no page emptied, no lines).
    void BeginRecording(TQuadRecording* recording);
    void EndRecording();
    // Draws a complete recording again; false, with nothing drawn, when the
    // atlas or the palette changed since, or the screen takes no quads now.
    bool Replay(TQuadRecording const& recording);

    // Set by the caller before Draw. A scale maps design units to quarter
    // pixels; stroke widths are in pixels.
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mCos = 1.0f;
    float mSin = 0.0f;
    float mStrokeWidth[2] = {0.0f, 0.0f};
    bool mItalic = false;
    // Spans replace the target texture's pixels (alpha included) instead of
    // blending over them.
    bool mNoBlend = false;
    // On the screen, glyphs come from the atlas; off, their spans are drawn
    // as lines (the pixels agree within one level per channel). Either way
    // blend modes other than normal and additive draw lines: a quad would
    // reach the pixels that no span covers.
    bool mUseAtlas = true;

    // Counters for tests and benchmarks.
    unsigned long GetRasterizeCount() const { return mRasterizeCount; }
    unsigned long GetReplayCount() const { return mReplayCount; }
    size_t GetEdgeCapacity() const { return mEdgeCapacity; }
    size_t GetRowTableSize() const { return mBuckets.size(); }
    size_t GetCacheEntryCount() const { return mKeys.size(); }

    // Parts of a glyph further than this from its origin are not drawn.
    static constexpr int kReach = 1600;
    static constexpr int kBuckets = 2039;
    static constexpr int kSpanChunk = 8192;
    static constexpr int kBatchVerts = 256;

private:
    struct Edge {
        float tx, ty, bx, by; // quarter pixels, top = smaller y
        int nextInRow;
        float x, slope;
        int region; // fill layers: region number; stroke layers: 1 when given bottom to top
        int layer;
    };
    struct Span {
        int16_t x0, x1, y;
        uint8_t level; // 0xFF ends a glyph's spans
        uint8_t row;
    };
    // Compared bytewise: every byte is set (no padding).
    struct Key {
        uintptr_t program;
        uint8_t phaseX, phaseY, italic, zero[5];
        float scaleX, scaleY, stroke0, stroke1, cosine, sine;
    };
    struct Entry {
        Key key;
        int chunk, index; // first span
        int next;         // next key in the bucket, -1 ends
    };
    // Where a rendition lies in the atlas: one image per palette row it
    // uses, side by side (a blank texel apart), rows in ascending order.
    enum { kSlotUnplaced = 0, kSlotPlaced, kSlotEmpty, kSlotLines };
    struct AtlasSlot {
        TGlyphAtlas::Slot slot;
        int16_t left = 0, top = 0; // pixels from the glyph's origin pixel
        int16_t width = 0, height = 0;
        uint8_t rows = 0; // palette rows used, bit per row
        uint8_t kind = kSlotUnplaced;
    };

    static int PaletteRow(int slot);
    static int LevelAlpha(int level, int alpha);
    static int Bucket(Key const& key);
    // Calls f with each cached span of an entry.
    template <class F>
    void ForEachSpan(int entry, F const& f) const;
    void ReplaySpans(int entry);
    void DrawFromAtlas(int entry);
    void PlaceInAtlas(int entry);
    void FlushQuads();
    void FlushLines();
    bool AtlasDrawable() const;
    void Rasterize(unsigned char const* program, size_t length);
    bool RunProgram(unsigned char const* program, size_t length);
    void Segment(float x0, float y0, float x1, float y1);
    void SetEdgeOutline(float x0, float y0, float x1, float y1, int i);
    void SetEdge(float x0, float y0, float x1, float y1, int region, int layer);
    void Scan();
    int Visible() const;
    void AddRun(int row, int from, int to);
    void EmitRow(int pixelRow);
    void EmitSpan(Span const& span);
    void StoreSpan(Span const& span);
    void FlushToTexture();
    void ResetBuckets();

    // Placement.
    int mOriginX = 0, mOriginY = 0;
    int mPhaseX = 0, mPhaseY = 0;          // origin phase, -3..3
    int mGlyphX = 0, mGlyphY = 0;          // the glyph's origin pixel
    int mGlyphPhaseX = 0, mGlyphPhaseY = 0; // the glyph's phase, 0..3

    // Target.
    std::shared_ptr<TTexture> mTarget;
    TColor32* mPixels = nullptr;
    unsigned int mPitch = 0; // texels
    int mTargetWidth = 0, mTargetHeight = 0;

    float mOffset[3] = {0.25f, 0.25f, 0.25f};
    TColor32 mPalette[4][32];
    TColor32 mRowColour[4]; // each palette row's colour at full coverage

    // Edges of the glyph being rasterised.
    std::vector<Edge> mEdges;
    size_t mEdgeCapacity = 512;
    bool mEdgeOverflow = false;
    std::vector<int> mBuckets; // per quarter row, the first edge starting there
    int mRowMin = 0, mRowMax = -1;
    std::vector<int> mActive;

    // Program state.
    int mLayer = 2;
    int mRegionBase = 0;
    int mColourCount = 0;
    int mRegion1 = 0, mRegion2 = 0;
    bool mLayerStarted = false;
    float mCurX = 0, mCurY = 0;

    // Scan state of one quarter row.
    int mWinding[2] = {0, 0};
    int mFillRegion[2] = {0, 0};

    // Coverage differences of the current pixel row, per palette row.
    static constexpr int kColumns = 2 * kReach + 2;
    std::vector<int> mCoverage[4];
    int mTouchedLo[4], mTouchedHi[4];

    // Vertex batch.
    TPreScaledTransformedLitVert mVerts[kBatchVerts];
    int mVertCount = 0;

    // Atlas drawing: chosen at Start; quads wait here (in viewport pixels)
    // until the atlas rows they use are uploaded.
    TGlyphAtlas mAtlas;
    std::vector<AtlasSlot> mSlots; // by cache entry
    bool mToAtlas = false;
    bool mEmit = true; // spans go out as they are made
    int mViewX = 0, mViewY = 0;
    std::vector<TTransformedLitVert> mQuads;
    int mQuadPage = -1;
    TQuadRecording* mRecordingTo = nullptr;
    bool mRecordComplete = false;
    unsigned long mRecordRasterised = 0;
    unsigned long mSerial; // tells recordings of this rasteriser from others

    // Span cache.
    int mBucketHeads[kBuckets];
    std::vector<Entry> mKeys;
    std::vector<std::unique_ptr<Span[]>> mChunks;
    int mSpanChunk = 0, mSpanIndex = 0; // end of the store
    bool mRecording = false;
    std::set<std::string, std::less<>> mTransient;

    unsigned long mRasterizeCount = 0;
    unsigned long mReplayCount = 0;
};
