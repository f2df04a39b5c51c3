/*
 * Turns small byte programs of moves, lines, quadratic curves, colours, regions and layers into
 * horizontal coverage spans at quarter-pixel precision, then draws them in one of three ways: as a
 * renderer line list, blended into the locked pixels of a target texture, or as textured quads
 * from a glyph atlas when the renderer is in 2d with normal or additive-alpha blending. Start
 * fixes the origin, sub-pixel phase and output for the Draw calls that follow, and Stop or Flush
 * sends what is pending. Draw hashes a key made of the program's address, the phase and the
 * transform; a hit replays the stored spans, and a miss runs Rasterize while recording. Rasterize
 * has RunProgram bucket edges by quarter row, Scan track winding and fill regions along each row,
 * AddRun accumulate coverage per palette row, and EmitRow turn that coverage into spans. Quad
 * recordings can be replayed only while the rasteriser's serial and the atlas stamp stay the same.
 */
#include "nblib/render/minivecdraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nblib/platform/platform.h"
#include "nblib/platform/seams.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/mvecfont.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"

namespace {

// The shared rasteriser made by CreateInstance; other instances can exist alongside it and are
// listed in gRasterisers.
TNbMiniVecDraw* gInstance = nullptr;
// Every rasteriser, so that their atlases go with the GL context.
std::vector<TNbMiniVecDraw*> gRasterisers;
// Each rasteriser takes the next value as its serial, and Replay checks that serial so a recording
// only plays on the rasteriser that made it.
unsigned long gSerials = 0;

// Starting sizes: the edge arrays double in Rasterize on overflow, and the row table grows there
// up to kMaxRowTable.
constexpr size_t kFirstEdgeCapacity = 512;
constexpr size_t kFirstRowTable = 4096;
// Quarter rows of the drawable reach above and below a glyph's origin.
constexpr size_t kMaxRowTable = 2 * 4 * TNbMiniVecDraw::kReach;
// Coordinates are held inside this many quarter pixels before any
// conversion to int; everything drawable is far inside.
constexpr float kCoordLimit = 1.0e7f;
// Quarter-column limit that AddRun clamps runs to, so coverage indices stay within the reach on
// both sides of the glyph origin.
constexpr int kQuarterReach = 4 * TNbMiniVecDraw::kReach;

// A NaN input comes out as kCoordLimit, because both std::min and std::max return their first
// argument when the comparison is false.
float Clamp(float v)
{
    return std::max(-kCoordLimit, std::min(kCoordLimit, v));
}

// The nearest quarter column, halves away from zero.
int QuarterColumn(float x)
{
    float r = std::round(x);
    // Written as negated comparisons so that NaN also takes this branch and returns -kCoordLimit,
    // never reaching an out-of-range float-to-int conversion.
    if (!(r > -kCoordLimit))
        return static_cast<int>(-kCoordLimit);
    if (!(r < kCoordLimit))
        return static_cast<int>(kCoordLimit);
    return static_cast<int>(r);
}

// A little-endian signed 16-bit value: the bytes 0x00, 0xFF give 0xFF00, which is -256.
int16_t ReadS16(unsigned char const* p)
{
    return static_cast<int16_t>(uint16_t(p[0] | p[1] << 8));
}

// Program coordinates are in 1/128 units, so a stored 256 becomes 2.0.
constexpr float kUnit = 1.0f / 128.0f;

} // namespace

// The row table starts with every bucket at -1 (no edge), and the serial is unique to this
// instance.
TNbMiniVecDraw::TNbMiniVecDraw()
    : mBuckets(kFirstRowTable, -1), mSerial(++gSerials)
{
    mEdges.reserve(kFirstEdgeCapacity);
    mActive.reserve(kFirstEdgeCapacity);
    // Touched ranges start empty (low above high), so EmitRow skips every palette row until AddRun
    // writes into it.
    for (auto& row : mCoverage)
        row.assign(kColumns, 0);
    for (int p = 0; p < 4; ++p) {
        mTouchedLo[p] = kColumns;
        mTouchedHi[p] = -1;
    }
    // With every head at -1 the key hash table is empty, and the first Draw of any key will
    // rasterise.
    std::fill(std::begin(mBucketHeads), std::end(mBucketHeads), -1);
    for (auto& row : mPalette)
        std::fill(std::begin(row), std::end(row), TColor32());
    // Registration lets ReleaseAtlases reach this instance's atlas and queued quads.
    gRasterisers.push_back(this);
}

TNbMiniVecDraw::~TNbMiniVecDraw()
{
    mTarget.reset();
    // Drops the target reference and removes this instance from the registry that ReleaseAtlases
    // walks.
    gRasterisers.erase(std::find(gRasterisers.begin(), gRasterisers.end(), this));
}

void TNbMiniVecDraw::ReleaseAtlases()
{
    // Clears the queued quads along with the atlas, so no quad left in the queue refers to a
    // released page.
    for (TNbMiniVecDraw* draw : gRasterisers) {
        draw->mQuads.clear();
        draw->mAtlas.Release();
    }
}

TNbMiniVecDraw* TNbMiniVecDraw::GetInstance()
{
    return gInstance;
}

TNbMiniVecDraw* TNbMiniVecDraw::CreateInstance()
{
    // Created lazily and calibrated once; later calls return the same object until DeleteInstance.
    if (!gInstance) {
        gInstance = new TNbMiniVecDraw;
        gInstance->Calibrate();
    }
    return gInstance;
}

void TNbMiniVecDraw::DeleteInstance()
{
    delete gInstance;
    gInstance = nullptr;
}

void TNbMiniVecDraw::Calibrate()
{
    // EmitSpan adds these offsets to the span start x, end x and row y, and FlushToTexture
    // subtracts them again to recover whole pixels.
    mOffset[0] = mOffset[1] = mOffset[2] = 0.5f;
}

bool TNbMiniVecDraw::AtlasDrawable() const
{
    TRenderer* renderer = TRenderer::PeekInstance();
    TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance();
    // The atlas is used only when it is enabled, a renderer and a GL display handler exist, and
    // the renderer is in 2d; any other case falls back to lines.
    if (!mUseAtlas || !renderer || !handler || !renderer->In2d())
        return false;
    TRenderer::EBlendMode blend = handler->GetBlendMode();
    return blend == TRenderer::kBlendNormal || blend == TRenderer::kBlendAdditiveAlpha;
}

bool TNbMiniVecDraw::Start(float x, float y, std::shared_ptr<TTexture> target)
{
    // A target texture always takes spans as pixels, so the atlas is considered only for screen
    // drawing.
    bool const toAtlas = !target && AtlasDrawable();
    if (toAtlas) {
        TRect viewport;
        // DrawFromAtlas subtracts this viewport origin from quad positions.
        TRenderer::PeekInstance()->GetViewport(&viewport);
        mViewX = viewport.left;
        mViewY = viewport.top;
    } else if (!target) {
        // Lines are drawn untextured, so any texture left bound by earlier drawing is cleared.
        if (TRenderer* renderer = TRenderer::PeekInstance())
            renderer->SetTexture(nullptr);
    }
    // Switching between atlas and line output sends what is queued in the old mode first, which
    // keeps the drawing order.
    if (toAtlas != mToAtlas)
        Flush();
    mToAtlas = toAtlas;
    // Output that is not quads cannot be captured by a recording, so the current recording can no
    // longer be complete.
    if (!toAtlas)
        mRecordComplete = false;
    // The whole pixel goes to the origin and the quarter-pixel remainder to the phase: x = 10.6
    // gives origin 10, and 4x = 42.4 truncates to 42, so phase 2.
    mOriginX = static_cast<int>(Clamp(x));
    mOriginY = static_cast<int>(Clamp(y));
    mPhaseX = static_cast<int>(Clamp(4 * x)) % 4;
    mPhaseY = static_cast<int>(Clamp(4 * y)) % 4;
    // A different target ends the old one first (Stop unlocks it), then the new one is locked; if
    // Lock fails, mPixels keeps its old value.
    if (target != mTarget) {
        if (mTarget)
            Stop();
        mTarget = std::move(target);
        if (mTarget) {
            mTargetWidth = static_cast<int>(mTarget->GetWidth());
            mTargetHeight = static_cast<int>(mTarget->GetHeight());
            TColor32* pixels = nullptr;
            unsigned int pitch = 0;
            if (mTarget->Lock(&pixels, &pitch)) {
                mPixels = pixels;
                mPitch = pitch;
            }
        }
    }
    return true;
}

int TNbMiniVecDraw::PaletteRow(int slot)
{
    // Maps colour slots onto the four palette rows: 255 (layer 0 winding) goes to row 0, 254
    // (layer 1) to row 1, slot 1 to row 3, and slot 0 and every other slot to row 2. Slots that
    // share a row share its colours, so the last SetColor to that row wins.
    switch (slot) {
    case 0: return 2;
    case 1: return 3;
    case 254: return 1;
    case 255: return 0;
    default: return 2;
    }
}

// The alpha of a span at a coverage level (0..31) in a colour of that alpha.
int TNbMiniVecDraw::LevelAlpha(int level, int alpha)
{
    // Levels 0..15 scale alpha in sixteenths, and higher levels count as full: level 7 at alpha
    // 255 gives (8*16*255)>>8 = 127, and level 15 gives 255.
    return level <= 15 ? ((level + 1) * 16 * alpha) >> 8 : (255 * alpha) >> 8;
}

void TNbMiniVecDraw::SetColor(int slot, TColor const& colour, float alpha)
{
    // Slots outside 0..255 are ignored.
    if (slot < 0 || slot > 255)
        return;
    TColor32 c(colour);
    float product = c.Alpha() * alpha;
    // The scaled alpha is clamped to 0..255; a negative or NaN product fails the > 0 test and
    // gives 0.
    int a = product > 0 ? static_cast<int>(std::min(product, 255.0f)) : 0;
    int const paletteRow = PaletteRow(slot);
    TColor32* row = mPalette[paletteRow];
    // Fills all 32 coverage levels of the row used by line spans, and also the row's single colour
    // that tints atlas quads.
    for (int j = 0; j < 32; ++j)
        row[j] = TColor32(c.Red(), c.Green(), c.Blue(), static_cast<unsigned char>(LevelAlpha(j, a)));
    mRowColour[paletteRow] = TColor32(c.Red(), c.Green(), c.Blue(), static_cast<unsigned char>(a));
}

void TNbMiniVecDraw::DrawGlyph(TMvecFont const& font, int index, int x, int y)
{
    // An index with no data draws nothing.
    if (unsigned char const* program = font.GetGlyphData(index))
        Draw(program, font.GetGlyphDataSize(index), x, y);
}

void TNbMiniVecDraw::DrawTransient(unsigned char const* program, size_t length, int x, int y)
{
    if (!program || !length)
        return;
    // Program bytes are interned by content, and the cache key holds the address of the interned
    // copy, so equal bytes passed from different buffers reach the same cached entries.
    std::string_view bytes(reinterpret_cast<char const*>(program), length);
    auto it = mTransient.find(bytes);
    if (it == mTransient.end())
        it = mTransient.emplace(bytes).first;
    Draw(reinterpret_cast<unsigned char const*>(it->data()), it->size(), x, y);
}

void TNbMiniVecDraw::Draw(unsigned char const* program, size_t length, int x, int y)
{
    if (!program || !length)
        return;
    // x and y are in quarter pixels. Adding the start phase and splitting gives the whole pixel
    // and a new phase 0..3: with phase 2 and x = 7, penX is 9, the glyph lands 2 pixels past the
    // origin, and its phase is 1.
    int penX = x + mPhaseX;
    int penY = y + mPhaseY;
    mGlyphX = mOriginX + (penX >> 2);
    mGlyphY = mOriginY + (penY >> 2);
    mGlyphPhaseX = penX & 3;
    mGlyphPhaseY = penY & 3;

    Key key;
    // Zeroing the whole key, padding included, lets memcmp and the byte hash in Bucket compare
    // only what the fields hold.
    std::memset(&key, 0, sizeof key);
    key.program = reinterpret_cast<uintptr_t>(program);
    key.phaseX = static_cast<uint8_t>(mGlyphPhaseX);
    key.phaseY = static_cast<uint8_t>(mGlyphPhaseY);
    key.italic = mItalic ? 1 : 0;
    key.scaleX = mScaleX;
    key.scaleY = mScaleY;
    key.stroke0 = mStrokeWidth[0];
    key.stroke1 = mStrokeWidth[1];
    key.cosine = mCos;
    key.sine = mSin;

    int bucket = Bucket(key);
    // A matching key reuses its stored spans, or its atlas quads, without rasterising again.
    for (int e = mBucketHeads[bucket]; e >= 0; e = mKeys[e].next) {
        if (std::memcmp(&mKeys[e].key, &key, sizeof key) != 0)
            continue;
        if (mToAtlas)
            DrawFromAtlas(e);
        else
            ReplaySpans(e);
        return;
    }

    // The new entry begins at the current write position of the span store; the first chunk is
    // made on first use.
    if (mChunks.empty())
        mChunks.push_back(std::make_unique<Span[]>(kSpanChunk));
    mKeys.push_back(Entry{key, mSpanChunk, mSpanIndex, mBucketHeads[bucket]});
    mBucketHeads[bucket] = static_cast<int>(mKeys.size() - 1);
    // Recording makes EmitRow store the spans. In atlas mode they are only stored, not emitted as
    // lines, and are then drawn as quads through DrawFromAtlas.
    mRecording = true;
    mEmit = !mToAtlas;
    Rasterize(program, length);
    mRecording = false;
    mEmit = true;
    // A level of 0xFF marks the end of this entry's span list for ForEachSpan.
    Span end{0, 0, 0, 0xFF, 0};
    StoreSpan(end);
    if (mToAtlas)
        DrawFromAtlas(static_cast<int>(mKeys.size() - 1));
}

template <class F>
void TNbMiniVecDraw::ForEachSpan(int entry, F const& f) const
{
    int chunk = mKeys[entry].chunk;
    int index = mKeys[entry].index;
    for (;;) {
        Span const& span = mChunks[chunk][index];
        if (span.level == 0xFF)
            break;
        f(span);
        if (++index == kSpanChunk) {
            ++chunk;
            index = 0;
        }
    }
}

void TNbMiniVecDraw::ReplaySpans(int entry)
{
    ForEachSpan(entry, [this](Span const& span) { EmitSpan(span); });
}

void TNbMiniVecDraw::DrawFromAtlas(int entry)
{
    // Slots grow lazily to match the key table. An entry is placed when it is still unplaced or
    // when its atlas slot is no longer valid.
    if (mSlots.size() < mKeys.size())
        mSlots.resize(mKeys.size());
    if (mSlots[entry].kind == kSlotUnplaced ||
        (mSlots[entry].kind == kSlotPlaced && !mAtlas.IsValid(mSlots[entry].slot)))
        PlaceInAtlas(entry);
    AtlasSlot const& s = mSlots[entry];
    if (s.kind == kSlotEmpty)
        return;
    // Glyphs that did not fit the atlas are drawn as lines, and the line flush also marks any
    // recording incomplete.
    if (s.kind == kSlotLines) {
        // Lines and quads reach the renderer in the order they were drawn.
        FlushQuads();
        ReplaySpans(entry);
        Flush();
        return;
    }
    // Quads are batched per atlas page, so a glyph on another page sends the current batch first.
    if (s.slot.page != mQuadPage) {
        FlushQuads();
        mQuadPage = s.slot.page;
    }
    mAtlas.Touch(s.slot.page);
    // Positions are whole pixels relative to the viewport; texture coordinates are texel positions
    // divided by the atlas side.
    float const scale = 1.0f / static_cast<float>(mAtlas.GetSide());
    float const x0 = static_cast<float>(mGlyphX + s.left - mViewX);
    float const y0 = static_cast<float>(mGlyphY + s.top - mViewY);
    float const x1 = x0 + static_cast<float>(s.width);
    float const y1 = y0 + static_cast<float>(s.height);
    float const v0 = static_cast<float>(s.slot.y) * scale;
    float const v1 = static_cast<float>(s.slot.y + s.height) * scale;
    int image = 0;
    // One quad per palette row the glyph uses. Each row's image sits stride texels to the right of
    // the previous one, in the order PlaceInAtlas laid them out.
    for (int row = 0; row < 4; ++row) {
        if (!(s.rows & 1 << row))
            continue;
        TColor32 const colour = mRowColour[row];
        // The image index advances before the transparency skip, so later rows still find their
        // own image.
        int const u = s.slot.x + image++ * (s.width + 1);
        // A transparent row changes no pixel.
        if (colour.Alpha() == 0)
            continue;
        float const u0 = static_cast<float>(u) * scale;
        float const u1 = static_cast<float>(u + s.width) * scale;
        size_t const at = mQuads.size();
        mQuads.resize(at + 4);
        TTransformedLitVert* q = &mQuads[at];
        // Corners in triangle-fan order: top-left, top-right, bottom-right, bottom-left.
        q[0].x = x0, q[0].y = y0, q[0].u = u0, q[0].v = v0;
        q[1].x = x1, q[1].y = y0, q[1].u = u1, q[1].v = v0;
        q[2].x = x1, q[2].y = y1, q[2].u = u1, q[2].v = v1;
        q[3].x = x0, q[3].y = y1, q[3].u = u0, q[3].v = v1;
        for (int i = 0; i < 4; ++i) {
            q[i].z = 0.1f;
            q[i].rhw = 1.0f;
            q[i].color = colour;
            q[i].specular = TColor32(0xFF000000u);
        }
    }
}

void TNbMiniVecDraw::PlaceInAtlas(int entry)
{
    AtlasSlot& s = mSlots[entry];
    // The spans' bounds and the palette rows they use.
    int left = 0, right = 0, top = 0, bottom = 0;
    unsigned int rows = 0;
    // Columns are half-open (x0..x1) and rows inclusive. The first span initialises the bounds
    // because rows is still 0 until a span sets a bit.
    ForEachSpan(entry, [&](Span const& span) {
        if (!rows) {
            left = span.x0, right = span.x1, top = bottom = span.y;
        } else {
            left = std::min<int>(left, span.x0), right = std::max<int>(right, span.x1);
            top = std::min<int>(top, span.y), bottom = std::max<int>(bottom, span.y);
        }
        rows |= 1u << (span.row & 3);
    });
    // A glyph with no spans gets an empty slot and draws nothing.
    if (!rows) {
        s.kind = kSlotEmpty;
        return;
    }
    // One image per palette row used: rows 0b0101 give 2 images, so a 10-wide glyph needs 2 * 11 =
    // 22 texels across and height + 1 down.
    int const images = __builtin_popcount(rows);
    int const width = right - left;
    int const height = bottom - top + 1;
    // A blank texel after each image and below it: rounding in a driver's
    // filtering never reaches another glyph.
    int const stride = width + 1;
    // Glyphs larger than half a page would crowd out the text sizes; they
    // stay lines.
    int const limit = mAtlas.GetSide() / 2;
    TGlyphAtlas::Slot slot;
    // Only a glyph within the half-page limit is tried. A failed allocation sends the queued
    // quads, evicts the oldest page and retries once; a second failure leaves the glyph as lines.
    bool placed = stride * images <= limit && height < limit;
    if (placed && !mAtlas.Allocate(stride * images, height + 1, &slot)) {
        // The quads drawn so far go to the renderer before their page is
        // emptied.
        FlushQuads();
        mAtlas.EvictOldest();
        placed = mAtlas.Allocate(stride * images, height + 1, &slot);
    }
    if (!placed) {
        s.kind = kSlotLines;
        return;
    }
    s.slot = slot;
    s.left = static_cast<int16_t>(left);
    s.top = static_cast<int16_t>(top);
    s.width = static_cast<int16_t>(width);
    s.height = static_cast<int16_t>(height);
    s.rows = static_cast<uint8_t>(rows);
    s.kind = kSlotPlaced;

    // Each texel holds the alpha its span has in an opaque colour; the
    // quad's colour alpha multiplies it.
    int imageOf[4];
    // Numbers the used rows in order: rows 0b1010 put row 1 in image 0 and row 3 in image 1.
    for (int row = 0, n = 0; row < 4; ++row)
        imageOf[row] = rows & 1u << row ? n++ : 0;
    int const side = mAtlas.GetSide();
    uint8_t* coverage = mAtlas.Coverage(slot.page);
    ForEachSpan(entry, [&](Span const& span) {
        // The texel is the span's alpha in an opaque colour, so the quad's vertex colour supplies
        // both the tint and the overall alpha.
        uint8_t const texel = static_cast<uint8_t>(LevelAlpha(span.level & 31, 255));
        // Points at the slot's row for this span and shifts by -left, so a span at x0 = left lands
        // on the first column of its image.
        uint8_t* line = coverage + static_cast<size_t>(slot.y + span.y - top) * side + slot.x +
                        imageOf[span.row & 3] * stride - left;
        std::fill(line + span.x0, line + span.x1, texel);
    });
    // Marks the written rows dirty, so the Upload in FlushQuads sends them before the page is
    // drawn.
    mAtlas.MarkDirty(slot.page, slot.y, slot.y + height);
}

void TNbMiniVecDraw::FlushQuads()
{
    if (mQuads.empty())
        return;
    TRenderer* renderer = TRenderer::PeekInstance();
    // Without a renderer or a valid page the queued quads are dropped.
    if (!renderer || mQuadPage < 0 || mQuadPage >= mAtlas.GetPageCount()) {
        mQuads.clear();
        return;
    }
    // Dirty atlas rows are uploaded before any page is bound and drawn.
    mAtlas.Upload();
    // Quads lie on whole pixels and their texels on whole texels: every
    // pixel centre samples a texel centre, which either filtering returns
    // as it is, so the text keeps batching with what the filtering is.
    renderer->SetTexture(mAtlas.GetTexture(mQuadPage));
    // Each glyph quad is its own four-vertex fan.
    for (size_t i = 0; i < mQuads.size(); i += 4) {
        TVertexSet set(&mQuads[i], 4);
        renderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
    }
    if (mRecordingTo) {
        TQuadRecording& r = *mRecordingTo;
        // The recording keeps runs of vertices per page as (page, first vertex index), opening a
        // new run only when the page changes.
        if (r.pages.empty() || r.pages.back().first != mQuadPage)
            r.pages.emplace_back(mQuadPage, r.verts.size());
        r.verts.insert(r.verts.end(), mQuads.begin(), mQuads.end());
    }
    mQuads.clear();
}

void TNbMiniVecDraw::BeginRecording(TQuadRecording* recording)
{
    // Flushing first keeps earlier drawing out of the recording.
    Flush();
    recording->verts.clear();
    recording->pages.clear();
    recording->serial = mSerial;
    recording->stamp = mAtlas.GetStamp();
    recording->regionColour = mRowColour[2];
    recording->complete = false;
    mRecordingTo = recording;
    mRecordComplete = true;
    // The recording will be complete only if, until EndRecording, nothing goes out as lines, no
    // glyph is rasterised and the atlas stamp stays the same; these values are compared at the
    // end.
    mRecordRasterised = mRasterizeCount;
}

void TNbMiniVecDraw::EndRecording()
{
    if (!mRecordingTo)
        return;
    Flush();
    TQuadRecording& r = *mRecordingTo;
    // Any new rasterisation or atlas change during the recording means its quads may not match
    // what a later draw would produce.
    r.complete = mRecordComplete && mRasterizeCount == mRecordRasterised && r.stamp == mAtlas.GetStamp();
    mRecordingTo = nullptr;
}

bool TNbMiniVecDraw::Replay(TQuadRecording const& r)
{
    // Vertex colours are stored in the recording, but only row 2's colour is compared. A false
    // return lets the caller draw the text normally.
    if (!r.complete || r.serial != mSerial || r.stamp != mAtlas.GetStamp() ||
        !(r.regionColour == mRowColour[2]) || !AtlasDrawable())
        return false;
    Flush();
    ++mReplayCount;
    TRenderer* renderer = TRenderer::PeekInstance();
    for (size_t p = 0; p < r.pages.size(); ++p) {
        // A run of vertices ends where the next page's run starts, or at the end of the vertices
        // for the last page.
        size_t const end = p + 1 < r.pages.size() ? r.pages[p + 1].second : r.verts.size();
        mAtlas.Touch(r.pages[p].first);
        renderer->SetTexture(mAtlas.GetTexture(r.pages[p].first));
        for (size_t i = r.pages[p].second; i < end; i += 4) {
            TVertexSet set(const_cast<TTransformedLitVert*>(&r.verts[i]), 4);
            renderer->DrawVertices(TRenderer::kDrawTriangleFan, set);
        }
    }
    return true;
}


int TNbMiniVecDraw::Bucket(Key const& key)
{
    // Every byte of the key takes part: the renditions of one glyph at many
    // phases and sizes spread over the buckets instead of queueing in one.
    unsigned char const* p = reinterpret_cast<unsigned char const*>(&key);
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < sizeof key; ++i)
        h = (h ^ p[i]) * 16777619u;
    return static_cast<int>(h % kBuckets);
}

void TNbMiniVecDraw::StoreSpan(Span const& span)
{
    mChunks[mSpanChunk][mSpanIndex] = span;
    if (++mSpanIndex == kSpanChunk) {
        // When a chunk fills, the next one is allocated at once, so the next store always has
        // room. Chunks are never moved, so each entry's chunk and index stay valid.
        mChunks.push_back(std::make_unique<Span[]>(kSpanChunk));
        ++mSpanChunk;
        mSpanIndex = 0;
    }
}

void TNbMiniVecDraw::Rasterize(unsigned char const* program, size_t length)
{
    ++mRasterizeCount;
    // The row table covers the glyph's reach at this scale, up to the
    // drawable distance.
    float need = (1.0f + mScaleY) * 1024.0f;
    if (need > static_cast<float>(mBuckets.size())) {
        size_t size = mBuckets.size();
        while (static_cast<float>(size) < need && size < kMaxRowTable)
            size *= 2;
        mBuckets.assign(std::min(size, kMaxRowTable), -1);
    }
    // An overflowing edge array doubles and the program runs again.
    while (!RunProgram(program, length)) {
        ResetBuckets();
        mEdgeCapacity *= 2;
        mEdges.reserve(mEdgeCapacity);
        mActive.reserve(mEdgeCapacity);
    }
    Scan();
    // Leaves the row table with every bucket at -1 for the next glyph.
    ResetBuckets();
}

void TNbMiniVecDraw::ResetBuckets()
{
    // Edges only ever sit in buckets between mRowMin and mRowMax, so clearing that range empties
    // the table; the range is then reset to empty (max below min).
    int half = static_cast<int>(mBuckets.size() / 2);
    for (int r = mRowMin; r <= mRowMax; ++r)
        mBuckets[r + half] = -1;
    mEdges.clear();
    mRowMin = 0;
    mRowMax = -1;
}

bool TNbMiniVecDraw::RunProgram(unsigned char const* p, size_t length)
{
    // Per-glyph state: slot 0 is transparent, and drawing starts on layer 2, the first fill layer,
    // with no regions and the pen at 0,0.
    SetColor(0, TColor{0, 0, 0, 0}, 1.0f);
    mEdges.clear();
    mEdgeOverflow = false;
    mLayer = 2;
    mRegionBase = 0;
    mColourCount = 0;
    mRegion1 = mRegion2 = 0;
    mLayerStarted = false;
    mCurX = mCurY = 0;

    size_t pos = 0;
    while (pos < length && !mEdgeOverflow) {
        unsigned char op = p[pos];
        size_t left = length - pos;
        switch (op) {
        case TMvecFont::kOpLayer:
            // One more fill layer exists; a second request is ignored.
            if (!mLayerStarted) {
                mLayerStarted = true;
                ++mLayer;
                mRegionBase = mColourCount;
                mRegion1 = mRegion2 = 0;
            }
            pos += 1;
            break;
        case TMvecFont::kOpRegion:
        case TMvecFont::kOpRegion2: {
            if (left < 2)
                return true;
            int r = p[pos + 1];
            (op == TMvecFont::kOpRegion ? mRegion1 : mRegion2) = r ? mRegionBase + r : 0;
            pos += 2;
            break;
        }
        case TMvecFont::kOpMove:
            if (left < 5)
                return true;
            mCurX = ReadS16(p + pos + 1) * kUnit;
            mCurY = ReadS16(p + pos + 3) * kUnit;
            pos += 5;
            break;
        case TMvecFont::kOpLine: {
            if (left < 5)
                return true;
            float x = ReadS16(p + pos + 1) * kUnit;
            float y = ReadS16(p + pos + 3) * kUnit;
            Segment(mCurX, mCurY, x, y);
            mCurX = x;
            mCurY = y;
            pos += 5;
            break;
        }
        case TMvecFont::kOpCurve: {
            if (left < 9)
                return true;
            float cx = ReadS16(p + pos + 1) * kUnit;
            float cy = ReadS16(p + pos + 3) * kUnit;
            float x = ReadS16(p + pos + 5) * kUnit;
            float y = ReadS16(p + pos + 7) * kUnit;
            float px = mCurX, py = mCurY;
            // The quadratic curve becomes three straight segments at t = 1/3, 2/3 and 1, and the
            // last point is exactly the end point.
            for (int i = 1; i <= 3; ++i) {
                float t = i / 3.0f;
                float u = 1 - t;
                float nx = i == 3 ? x : u * u * mCurX + 2 * t * u * cx + t * t * x;
                float ny = i == 3 ? y : u * u * mCurY + 2 * t * u * cy + t * t * y;
                Segment(px, py, nx, ny);
                px = nx;
                py = ny;
            }
            mCurX = x;
            mCurY = y;
            pos += 9;
            break;
        }
        case TMvecFont::kOpColour: {
            if (left < 4)
                return true;
            // Colours fill slots 1, 2, ... in program order.
            ++mColourCount;
            SetColor(mColourCount, TColor{p[pos + 1] / 255.0f, p[pos + 2] / 255.0f, p[pos + 3] / 255.0f, 1.0f},
                     1.0f);
            pos += 4;
            break;
        }
        default:
            // The end, or an opcode this format does not have.
            return true;
        }
    }
    // False only when the edge array overflowed.
    return !mEdgeOverflow;
}

void TNbMiniVecDraw::Segment(float x0, float y0, float x1, float y1)
{
    // Stroke outlines go on layers 0 and 1; the second stroke exists only with the first. The fill
    // edge uses region 1, or region 2 when region 1 is unset.
    if (mStrokeWidth[0] != 0) {
        SetEdgeOutline(x0, y0, x1, y1, 0);
        if (mStrokeWidth[1] != 0)
            SetEdgeOutline(x0, y0, x1, y1, 1);
    }
    SetEdge(x0, y0, x1, y1, mRegion1 ? mRegion1 : mRegion2, mLayer);
}

void TNbMiniVecDraw::SetEdgeOutline(float x0, float y0, float x1, float y1, int i)
{
    // The segment thickened by the width on both sides, with pointed caps:
    // a hexagon. A segment without length has no direction and no stroke.
    float w = 4 * mStrokeWidth[i];
    float dx = x1 - x0;
    float dy = y1 - y0;
    float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0) || mScaleX == 0 || mScaleY == 0)
        return;
    float tx = w / mScaleX * dx / len;
    float ty = w / mScaleY * dy / len;
    if (!std::isfinite(tx) || !std::isfinite(ty))
        return;
    float nx = ty, ny = -tx;
    float hx[6] = {x0 + nx, x0 - tx, x0 - nx, x1 - nx, x1 + tx, x1 + nx};
    float hy[6] = {y0 + ny, y0 - ty, y0 - ny, y1 - ny, y1 + ty, y1 + ny};
    for (int k = 0; k < 6; ++k) {
        int n = (k + 1) % 6;
        // On layers 0 and 1 SetEdge stores the edge's direction, not this region number, so the
        // six edges form a closed winding.
        SetEdge(hx[k], hy[k], hx[n], hy[n], 1, i);
    }
}

void TNbMiniVecDraw::SetEdge(float x0, float y0, float x1, float y1, int region, int layer)
{
    // Italic shears x by a third of y before scaling; rotation applies only when the sine is
    // non-zero.
    if (mItalic) {
        x0 += y0 / -3.0f;
        x1 += y1 / -3.0f;
    }
    x0 *= mScaleX;
    y0 *= mScaleY;
    x1 *= mScaleX;
    y1 *= mScaleY;
    if (mSin != 0) {
        float rx0 = x0 * mCos - y0 * mSin, ry0 = y0 * mCos + x0 * mSin;
        float rx1 = x1 * mCos - y1 * mSin, ry1 = y1 * mCos + x1 * mSin;
        x0 = rx0, y0 = ry0, x1 = rx1, y1 = ry1;
    }
    // Non-finite points are dropped, and the rest are clamped, so the floor and int conversions
    // below stay in range.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return;
    x0 = Clamp(x0), y0 = Clamp(y0), x1 = Clamp(x1), y1 = Clamp(y1);

    int direction = 0;
    // Edges are stored top to bottom; direction 1 marks an edge that went upward, which Scan
    // counts as +1 on stroke layers.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
        direction = 1;
    }
    // The edge counts on the whole quarter rows r with top < r <= bottom.
    int top = static_cast<int>(std::floor(y0));
    int bottom = static_cast<int>(std::floor(y1));
    if (top == bottom)
        return;
    int half = static_cast<int>(mBuckets.size() / 2);
    // Edges wholly outside the row table are dropped; one that is partly outside is bucketed at
    // the table's first row.
    if (bottom < -half || top >= half)
        return;
    // An overflow sets the flag that stops RunProgram, so Rasterize can grow the arrays and run
    // the program again.
    if (mEdges.size() >= mEdgeCapacity) {
        mEdgeOverflow = true;
        return;
    }
    int row = std::max(top, -half);
    Edge e;
    e.tx = x0;
    e.ty = y0;
    e.bx = x1;
    e.by = y1;
    e.slope = (x1 - x0) / (y1 - y0);
    e.x = x0;
    // On fill layers the field holds the region number; on stroke layers it holds the direction.
    e.region = layer >= 2 ? region : direction;
    e.layer = layer;
    e.nextInRow = mBuckets[row + half];
    mBuckets[row + half] = static_cast<int>(mEdges.size());
    mEdges.push_back(e);
    // The first edge sets the row range, and later edges widen it; the bottom is clamped to the
    // table's last row.
    if (mRowMax < mRowMin) {
        mRowMin = row;
        mRowMax = std::min(bottom, half - 1);
    } else {
        mRowMin = std::min(mRowMin, row);
        mRowMax = std::max(mRowMax, std::min(bottom, half - 1));
    }
}

int TNbMiniVecDraw::Visible() const
{
    // Region n is coloured by slot n; numbers past the slots share row 2.
    if (mFillRegion[1])
        return mFillRegion[1] > 255 ? 2 : PaletteRow(mFillRegion[1]);
    if (mFillRegion[0])
        return mFillRegion[0] > 255 ? 2 : PaletteRow(mFillRegion[0]);
    if (mWinding[1])
        return PaletteRow(254);
    if (mWinding[0])
        return PaletteRow(255);
    return -1;
}

void TNbMiniVecDraw::Scan()
{
    if (mRowMax < mRowMin)
        return;
    int half = static_cast<int>(mBuckets.size() / 2);
    mActive.clear();
    // Quarter rows map to pixel rows through the phase: with phase 1, quarter rows -1..2 make
    // pixel row 0, and row 3 starts pixel row 1, which emits row 0.
    int pixelRow = (mRowMin + mGlyphPhaseY) >> 2;
    for (int y = mRowMin; y <= mRowMax; ++y) {
        int rowOfY = (y + mGlyphPhaseY) >> 2;
        if (rowOfY != pixelRow) {
            EmitRow(pixelRow);
            pixelRow = rowOfY;
        }
        // Retire finished edges, step the others to this row.
        size_t kept = 0;
        for (int i : mActive) {
            Edge& e = mEdges[i];
            if (e.by < y)
                continue;
            e.x += e.slope;
            mActive[kept++] = i;
        }
        mActive.resize(kept);
        for (int i = mBuckets[y + half]; i >= 0; i = mEdges[i].nextInRow) {
            Edge& e = mEdges[i];
            // A new edge's x is computed exactly at this row, with the horizontal phase added;
            // edges already active only step by their slope.
            e.x = e.tx + (y - e.ty) * e.slope + mGlyphPhaseX;
            mActive.push_back(i);
        }
        // Few edges, nearly sorted from the last row: insertion sort.
        for (size_t i = 1; i < mActive.size(); ++i) {
            int v = mActive[i];
            float x = mEdges[v].x;
            size_t j = i;
            while (j > 0 && mEdges[mActive[j - 1]].x > x) {
                mActive[j] = mActive[j - 1];
                --j;
            }
            mActive[j] = v;
        }

        mWinding[0] = mWinding[1] = 0;
        mFillRegion[0] = mFillRegion[1] = 0;
        int from = 0;
        for (int i : mActive) {
            Edge const& e = mEdges[i];
            // An edge does not count on its starting row when that row is not below its top, which
            // keeps the top < r <= bottom rule.
            if (!(e.ty < y))
                continue;
            int qx = QuarterColumn(e.x);
            int before = Visible();
            if (e.layer < 2) {
                mWinding[e.layer] += e.region ? 1 : -1;
            } else {
                int& fill = mFillRegion[e.layer - 2];
                // Crossing an edge of the open region closes it, and crossing any other region's
                // edge opens that region instead.
                fill = fill == e.region ? 0 : e.region;
            }
            int after = Visible();
            // A run closes only when the visible palette row changes, so a run covered by nothing
            // emits nothing.
            if (after != before) {
                if (before >= 0)
                    AddRun(before, from, qx);
                from = qx;
            }
        }
    }
    EmitRow(pixelRow);
}

void TNbMiniVecDraw::AddRun(int row, int from, int to)
{
    // Coverage is built as a difference array in whole pixels. A run over quarters 5..10 adds 3 at
    // column 1 and 1 at column 2, and subtracts 1 at column 2 and 3 at column 3. The prefix sums
    // then give 3 for column 1, 3 for column 2 and 0 afterwards.
    from = std::max(from, -kQuarterReach);
    to = std::min(to, kQuarterReach - 1);
    if (from > to)
        return;
    std::vector<int>& cover = mCoverage[row];
    int a = (from >> 2) + kReach;
    cover[a] += 4 - (from & 3);
    cover[a + 1] += from & 3;
    int end = to + 1;
    int b = (end >> 2) + kReach;
    cover[b] -= 4 - (end & 3);
    cover[b + 1] -= end & 3;
    mTouchedLo[row] = std::min(mTouchedLo[row], a);
    mTouchedHi[row] = std::max(mTouchedHi[row], b + 1);
}

void TNbMiniVecDraw::EmitRow(int pixelRow)
{
    // Strokes first, fills last, so that fills lie over strokes.
    for (int row = 0; row < 4; ++row) {
        // Summed over four quarter rows, each column's prefix sum counts its covered sub-cells,
        // from 0 to 16.
        if (mTouchedHi[row] < 0)
            continue;
        std::vector<int>& cover = mCoverage[row];
        int c = 0, start = 0;
        for (int col = mTouchedLo[row]; col <= mTouchedHi[row]; ++col) {
            int next = c + cover[col];
            // Each entry is zeroed as it is read, so the next pixel row starts with empty
            // coverage.
            cover[col] = 0;
            if (next != c) {
                if (c > 0) {
                    // A run of equal non-zero coverage becomes a span over [start, col) relative
                    // to the glyph origin; the level is the count minus 1, capped at 31.
                    Span span{static_cast<int16_t>(start - kReach), static_cast<int16_t>(col - kReach),
                              static_cast<int16_t>(pixelRow),
                              static_cast<uint8_t>(std::min(c - 1, 31)), static_cast<uint8_t>(row)};
                    if (mEmit)
                        EmitSpan(span);
                    if (mRecording)
                        StoreSpan(span);
                }
                start = col;
                c = next;
            }
        }
        mTouchedLo[row] = kColumns;
        mTouchedHi[row] = -1;
    }
}

void TNbMiniVecDraw::EmitSpan(Span const& span)
{
    // Each span is two line-list vertices, and a full batch is sent first.
    if (mVertCount + 2 > kBatchVerts)
        FlushLines();
    // The colour comes from the palette at the moment of drawing, so cached spans take the current
    // colours when they are replayed.
    TColor32 colour = mPalette[span.row & 3][span.level & 31];
    float y = static_cast<float>(span.y + mGlyphY) + mOffset[2];
    TPreScaledTransformedLitVert& a = mVerts[mVertCount++];
    TPreScaledTransformedLitVert& b = mVerts[mVertCount++];
    a.x = static_cast<float>(span.x0 + mGlyphX) + mOffset[0];
    b.x = static_cast<float>(span.x1 + mGlyphX) + mOffset[1];
    a.y = b.y = y;
    a.z = b.z = 0.1f;
    a.rhw = b.rhw = 1.0f;
    a.color = b.color = colour;
    a.specular = b.specular = TColor32(0xFF000000u);
    a.u = a.v = b.u = b.v = 0;
}

void TNbMiniVecDraw::Flush()
{
    FlushQuads();
    FlushLines();
}

void TNbMiniVecDraw::FlushLines()
{
    if (mVertCount == 0)
        return;
    // Any line output leaves the current recording incomplete.
    mRecordComplete = false;
    // With a target but no locked pixels, the lines are discarded; the vertex count resets either
    // way.
    if (mTarget) {
        if (mPixels)
            FlushToTexture();
    } else if (TRenderer* renderer = TRenderer::PeekInstance()) {
        TVertexSet set(mVerts, static_cast<unsigned int>(mVertCount));
        renderer->DrawVertices(TRenderer::kDrawLineList, set);
    }
    mVertCount = 0;
}

void TNbMiniVecDraw::FlushToTexture()
{
    for (int v = 0; v + 1 < mVertCount; v += 2) {
        TPreScaledTransformedLitVert const& a = mVerts[v];
        TPreScaledTransformedLitVert const& b = mVerts[v + 1];
        // Subtracting the offsets gives back whole pixels. Rows outside the target are skipped,
        // and columns are clipped to [0, width).
        int row = static_cast<int>(a.y - mOffset[2]);
        if (row < 0 || row >= mTargetHeight)
            continue;
        int x0 = static_cast<int>(a.x - mOffset[0]);
        if (x0 >= mTargetWidth)
            continue;
        x0 = std::max(x0, 0);
        int x1 = std::min(static_cast<int>(b.x - mOffset[1]), mTargetWidth);
        TColor32 c = a.color;
        TColor32* line = mPixels + static_cast<size_t>(row) * mPitch;
        // Without blending, the span's colour alpha included replaces the pixels.
        if (mNoBlend) {
            for (int x = x0; x < x1; ++x)
                line[x] = c;
            continue;
        }
        unsigned int alpha = c.Alpha();
        unsigned int keep = 255 - alpha;
        // Source-over on the colour channels while the destination alpha is kept: alpha 128 with
        // source red 255 over red 0 gives (0*127 + 255*128)/255 = 128.
        unsigned int red = c.Red() * alpha, green = c.Green() * alpha, blue = c.Blue() * alpha;
        for (int x = x0; x < x1; ++x) {
            unsigned int p = line[x].mValue;
            line[x].mValue = (p & 0xFF000000u) | (((p >> 16 & 0xFF) * keep + red) / 255) << 16 |
                             (((p >> 8 & 0xFF) * keep + green) / 255) << 8 | ((p & 0xFF) * keep + blue) / 255;
        }
    }
}

void TNbMiniVecDraw::Stop()
{
    // Pending output is sent before the target is unlocked. Afterwards the screen is invalidated,
    // and the pixel pointer and target are dropped, so the next Start locks again.
    Flush();
    if (mTarget && mPixels) {
        mTarget->Unlock();
        if (TPlatform* platform = TPlatform::GetInstance()) {
            if (TWindowManager* manager = platform->GetWindowManager())
                TEngineSeams::Get().InvalidateScreen(manager);
        }
    }
    mPixels = nullptr;
    mPitch = 0;
    mTarget.reset();
}
