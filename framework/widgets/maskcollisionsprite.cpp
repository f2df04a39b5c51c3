/*
 * Builds a byte-per-texel collision mask for a sprite and tests two such sprites for overlap texel
 * by texel. CreateCollisionMask locks the texture once and fills the source mask.
 * SetCurrentCollisionMask then fits the current mask to the combined draw matrix: it reuses the
 * source mask when the sprite is neither turned nor scaled, and otherwise resamples it into
 * m_ownMask, rebuilding only when the angle or scale changes. Collide first rejects sprites whose
 * screen rectangles are apart, then refreshes both current masks and walks their common area.
 * CreateCollisionMaskAndHilite also draws a one-colour blurred glow of an animation frame into a
 * texture padded by 8 texels on every side.
 */
#include "framework/widgets/maskcollisionsprite.h"

#include <algorithm>
#include <cmath>

#include "framework/core/logerror.h"
#include "nblib/render/animtexture.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"

namespace {

// The alpha channel of a packed texel, found from the packed layout.
struct AlphaChannel {
    // The bits that alpha occupies within a packed mValue.
    unsigned int mask;
    // The position of the lowest alpha bit, so (value >> shift) & 255 gives alpha as 0 to 255.
    int shift;
    AlphaChannel()
    {
        TColor32 c;
        c.SetAlpha(255);
        mask = c.mValue;
        shift = 0;
        // Counts the trailing zero bits of the mask. For example, a mask of 0xFF000000 gives a
        // shift of 24, and a zero mask stops the loop at 32.
        while (shift < 32 && !((mask >> shift) & 1u))
            ++shift;
    }
};

// The layout is worked out once, on the first call, and shared by every highlight build after
// that.
AlphaChannel const& Alpha()
{
    static AlphaChannel const channel;
    return channel;
}

void Report(char const* message)
{
    LogError(message, str(__FILE__), __LINE__, false);
}

}  // namespace

MaskCollisionSprite::MaskCollisionSprite() : TSprite(0) {}

MaskCollisionSprite::~MaskCollisionSprite()
{
    // Clear drops the texture and both masks but keeps the highlight, so the highlight is released
    // on its own here.
    Clear();
    m_highlight.reset();
}

void MaskCollisionSprite::FreeMasks()
{
    // shrink_to_fit gives the memory back rather than only emptying the vectors.
    m_ownMask.clear();
    m_ownMask.shrink_to_fit();
    m_sourceMask.clear();
    m_sourceMask.shrink_to_fit();
    m_currentIsSource = true;
    // With no mask, SetCurrentCollisionMask and Collide return at once, and the zero sizes make
    // CurrentAt return 0 everywhere.
    m_hasMask = false;
    m_sourceWidth = m_sourceHeight = m_currentWidth = m_currentHeight = 0;
}

void MaskCollisionSprite::Clear()
{
    SetTexture(nullptr);
    FreeMasks();
}

bool MaskCollisionSprite::CreateCollisionMask(std::shared_ptr<TTexture> texture)
{
    if (!texture) {
        Report("Invalid param");
        return false;
    }
    // The texture is set before the lock. If locking fails, the sprite still shows the texture but
    // has no mask.
    SetTexture(texture);
    FreeMasks();
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!texture->Lock(&pixels, &pitch) || !pixels) {
        Report("Failed to lock texture");
        return false;
    }
    unsigned int const h = texture->GetHeight();
    // The row width is capped at the pitch, so a row never reads into the next one. Rows are
    // indexed by pitch in texels. For example, with width 100 and pitch 128, row y starts at y*128
    // and only 100 texels are read.
    unsigned int const w = std::min(texture->GetWidth(), pitch);
    m_sourceMask.assign(static_cast<size_t>(w) * h, 0);
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x)
            m_sourceMask[static_cast<size_t>(y) * w + x] = pixels[static_cast<size_t>(y) * pitch + x].mValue != 0;
    texture->Unlock();
    m_sourceHeight = m_currentHeight = h;
    m_sourceWidth = m_currentWidth = w;
    // Scale 1 and angle 0 describe the source mask itself, which matches the fast path in
    // SetCurrentCollisionMask.
    m_currentIsSource = true;
    m_currentScale = 1.0f;
    m_currentAngle = 0.0f;
    m_hasMask = true;
    return true;
}

bool MaskCollisionSprite::CreateCollisionMaskAndHilite(std::shared_ptr<TTexture>& highlight,
                                                       std::shared_ptr<TTexture> texture,
                                                       std::shared_ptr<TAnimatedTexture> animation, int frame,
                                                       TColor32 const& colour)
{
    // If the mask fails, nothing else is touched. If only the animation is missing, the new mask
    // stays but the call still returns false.
    if (!CreateCollisionMask(texture))
        return false;
    if (!animation) {
        Report("Invalid param");
        return false;
    }
    TColor32* sheet = nullptr;
    unsigned int sheetPitch = 0;
    if (!animation->Lock(&sheet, &sheetPitch) || !sheet) {
        Report("Failed to lock animatedTexture");
        return false;
    }
    // The frame's rectangle, kept within the locked sheet.
    TTextureData const* data = animation->GetTextureData();
    // With no texture data, the width and height are 0 and every frame rectangle clamps to empty.
    int const sheetW = static_cast<int>(std::min(data ? data->mWidth : 0u, sheetPitch));
    int const sheetH = static_cast<int>(data ? data->mHeight : 0u);
    TRect r = animation->GetFrameRect(frame);
    r.left = std::clamp(r.left, 0, sheetW);
    // Each edge is clamped to at least the opposite edge, so the width and height are never
    // negative. For example, left -5 and right 40 on a sheet 32 wide become 0 and 32, giving w 32.
    r.right = std::clamp(r.right, r.left, sheetW);
    r.top = std::clamp(r.top, 0, sheetH);
    r.bottom = std::clamp(r.bottom, r.top, sheetH);
    unsigned int const w = static_cast<unsigned int>(r.right - r.left);
    unsigned int const h = static_cast<unsigned int>(r.bottom - r.top);

    // The extra 16 texels are an 8-texel border on each side for the glow to spread into.
    m_highlight = TTexture::Create(w + 16, h + 16, true);
    TColor32* out = nullptr;
    unsigned int pitch = 0;
    if (m_highlight)
        m_highlight->Clear();
    if (!m_highlight || !m_highlight->Lock(&out, &pitch) || !out) {
        Report("Failed to lock hilite texture");
        animation->Unlock();
        return false;
    }
    unsigned int const alphaMask = Alpha().mask;
    int const alphaShift = Alpha().shift;
    auto frameTexel = [&](unsigned int x, unsigned int y) {
        return sheet[static_cast<size_t>(r.top + static_cast<int>(y)) * sheetPitch + static_cast<size_t>(r.left) + x]
            .mValue;
    };
    auto at = [&](unsigned int x, unsigned int y) -> unsigned int& {
        return out[static_cast<size_t>(y) * pitch + x].mValue;
    };
    for (unsigned int y = 0; y < h + 16; ++y)
        for (unsigned int x = 0; x < w + 16; ++x)
            at(x, y) = 0;
    // The shape's texels with any alpha, inside an 8-texel border.
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x)
            if (frameTexel(x, y) & alphaMask)
                at(8 + x, 8 + y) = frameTexel(x, y);
    // The glow: a 9 x 9 box average of alpha, worked in place, so each box
    // already sees the new values before it.
    unsigned int const rgb = colour.mValue & ~alphaMask;
    // Each box covers at(x..x+8, y..y+8) and writes to its centre at (x+4, y+4). Its far corner is
    // at most w+15, inside the w+16 buffer, and the centres span 4 to w+11, so every shape texel
    // is overwritten with the glow colour.
    for (unsigned int y = 0; y < h + 8; ++y) {
        for (unsigned int x = 0; x < w + 8; ++x) {
            unsigned int sum = 0;
            for (unsigned int by = y; by < y + 9; ++by)
                for (unsigned int bx = x; bx < x + 9; ++bx)
                    sum += (at(bx, by) >> alphaShift) & 255u;
            // This is the mean alpha, truncated. For example, a box holding one texel of alpha 255
            // gives 255/81 = 3, and a full box gives 255.
            unsigned int const a = static_cast<unsigned int>(static_cast<double>(sum) / 81.0);
            at(4 + x, 4 + y) = (a << alphaShift) | rgb;
        }
    }
    // The opaque inside stays clear.
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w; ++x)
            if ((frameTexel(x, y) & alphaMask) == alphaMask)
                at(8 + x, 8 + y) = 0;
    m_highlight->Unlock();
    animation->Unlock();
    // The same texture also stays in m_highlight, which the destructor resets.
    highlight = m_highlight;
    return true;
}

void MaskCollisionSprite::SetCurrentCollisionMask(TDrawSpec const& parent)
{
    if (!m_hasMask)
        return;
    TMat3 const m = parent.Combine(mDrawSpec).mMatrix;
    // The angle comes from the first row of the matrix, and the scale is that row projected onto
    // (cos, sin). For example, a row of (0, 2) gives an angle of pi/2 and a scale of 0*0 + 2*1 =
    // 2.
    float const angle = std::atan2(m.m[0][1], m.m[0][0]);
    float const scale = m.m[0][0] * std::cos(angle) + m.m[0][1] * std::sin(angle);
    // The comparison is exact and ignores translation, because Collide aligns the masks through
    // their rectangles. Here the source mask serves as the current one.
    if (angle == 0.0f && scale == 1.0f) {
        m_ownMask.clear();
        m_currentIsSource = true;
        m_currentWidth = m_sourceWidth;
        m_currentHeight = m_sourceHeight;
        m_currentScale = 1.0f;
        m_currentAngle = 0.0f;
        return;
    }
    // The result is cached: the same angle and scale as the last built mask keep it. For a zero
    // scale, the values stored below also let the next call with that matrix return here.
    if (!m_currentIsSource && angle == m_currentAngle && scale == m_currentScale)
        return;
    m_ownMask.clear();
    m_currentIsSource = false;
    m_currentScale = scale;
    m_currentAngle = angle;
    // The count includes the empty masks built below.
    ++m_rebuilds;
    // A scale of 0 (or none at all) covers nothing: an empty mask.
    if (!(scale != 0.0f && std::isfinite(scale) && std::isfinite(angle))) {
        m_currentWidth = m_currentHeight = 0;
        return;
    }
    // The mask takes the size of the sprite's rectangle under parent, which is the same rectangle
    // Collide lines the masks up by.
    TRect const rect = GetRect(parent, -1);
    m_currentWidth = rect.right > rect.left ? static_cast<unsigned int>(rect.right - rect.left) : 0u;
    m_currentHeight = rect.bottom > rect.top ? static_cast<unsigned int>(rect.bottom - rect.top) : 0u;
    m_ownMask.assign(static_cast<size_t>(m_currentWidth) * m_currentHeight, 0);

    float const W = static_cast<float>(m_sourceWidth);
    float const H = static_cast<float>(m_sourceHeight);
    float const c = std::cos(angle);
    float const s = std::sin(angle);
    // These are the smallest x and y among the four corners of the source box turned by the angle.
    // For example, at 90 degrees (c 0, s 1) with W 10 and H 4, the corner x values are 0, 0, -4,
    // -4 and the y values are 0, 10, 10, 0, giving minX -4 and minY 0.
    float const minX = std::min({0.0f, W * c, W * c - H * s, -H * s});
    float const minY = std::min({0.0f, W * s, W * s + H * c, H * c});
    // Each byte samples the source under its pixel's centre (the corner
    // would shift a turned mask by a whole pixel and lose a row of it).
    for (unsigned int y = 0; y < m_currentHeight; ++y) {
        for (unsigned int x = 0; x < m_currentWidth; ++x) {
            float const X = scale * minX + static_cast<float>(x) + 0.5f;
            float const Y = scale * minY + static_cast<float>(y) + 0.5f;
            // The point is turned back by the angle, divided by the scale and floored to a source
            // texel. Continuing the example at scale 1, x 0 and y 0 give X -3.5 and Y 0.5, so u =
            // floor(0.5) = 0 and v = floor(3.5) = 3.
            float const u = std::floor((c * X + s * Y) / scale);
            float const v = std::floor((c * Y - s * X) / scale);
            // Pixels whose sample falls outside the source stay 0.
            if (u >= 0.0f && v >= 0.0f && u < W && v < H)
                m_ownMask[static_cast<size_t>(y) * m_currentWidth + x] =
                    m_sourceMask[static_cast<size_t>(v) * m_sourceWidth + static_cast<size_t>(u)];
        }
    }
}

unsigned char MaskCollisionSprite::CurrentAt(unsigned int x, unsigned int y) const
{
    if (x >= m_currentWidth || y >= m_currentHeight)
        return 0;
    return Current()[static_cast<size_t>(y) * m_currentWidth + x];
}

bool MaskCollisionSprite::Collide(std::shared_ptr<MaskCollisionSprite> other, TDrawSpec const& ownParent,
                                  TDrawSpec const& otherParent)
{
    if (!other || !m_hasMask || !other->m_hasMask)
        return false;
    // These are the screen rectangles; both masks are sized from these same rectangles.
    TRect const a = GetRect(ownParent, -1);
    TRect const b = other->GetRect(otherParent, -1);
    // Rectangles that only touch pass; their overlap is empty.
    if (a.left > b.right || a.top > b.bottom || b.left > a.right || b.top > a.bottom)
        return false;
    TRect overlap;
    overlap.Intersect(a, b);
    // The masks are refreshed only after the cheap rectangle test, so sprites far apart never
    // resample.
    SetCurrentCollisionMask(ownParent);
    other->SetCurrentCollisionMask(otherParent);

    // Each start is where the overlap begins inside that sprite's mask. For example, with a.left
    // 10 and b.left 14, ownCol is 4 and otherCol is 0.
    unsigned int const ownRow = static_cast<unsigned int>(std::max(0, b.top - a.top));
    unsigned int const ownCol = static_cast<unsigned int>(std::max(0, b.left - a.left));
    unsigned int const otherRow = static_cast<unsigned int>(std::max(0, a.top - b.top));
    unsigned int const otherCol = static_cast<unsigned int>(std::max(0, a.left - b.left));
    // The walk stays inside both masks, whatever the rectangles said.
    long long rows = static_cast<long long>(overlap.bottom) - overlap.top;
    // These are long long so that subtracting the unsigned offsets can go negative instead of
    // wrapping.
    long long cols = static_cast<long long>(overlap.right) - overlap.left;
    rows = std::min({rows, static_cast<long long>(m_currentHeight) - ownRow,
                     static_cast<long long>(other->m_currentHeight) - otherRow});
    cols = std::min({cols, static_cast<long long>(m_currentWidth) - ownCol,
                     static_cast<long long>(other->m_currentWidth) - otherCol});
    if (rows <= 0 || cols <= 0)
        return false;
    std::vector<unsigned char> const& own = Current();
    std::vector<unsigned char> const& theirs = other->Current();
    for (long long y = 0; y < rows; ++y) {
        size_t const ownAt = (ownRow + static_cast<size_t>(y)) * m_currentWidth + ownCol;
        size_t const otherAt = (otherRow + static_cast<size_t>(y)) * other->m_currentWidth + otherCol;
        for (long long x = 0; x < cols; ++x)
            if (own[ownAt + static_cast<size_t>(x)] && theirs[otherAt + static_cast<size_t>(x)])
                return true;
    }
    // Only a byte that is nonzero in both masks at the same place counts. The search stops at the
    // first one.
    return false;
}
