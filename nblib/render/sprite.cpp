/*
 * Builds a tree of sprites in which each parent holds its children through shared pointers and
 * each child points back to its parent. Children are kept sorted by layer. Draw combines draw
 * specs down the tree, drawing negative layers before the parent and the rest after it. GetRect
 * unions transformed texture bounds, and HitTest checks those bounds and then, given a threshold,
 * draws into a shared 4 by 4 pick target to read alpha. The live sprite count is published to the
 * config on each construction and destruction, and the pick target is dropped when the count
 * reaches zero.
 */
#include "nblib/render/sprite.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nblib/base/config.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"

int gSpriteCount = 0;
std::shared_ptr<TTexture> gPickTarget;

namespace {

void PublishSpriteCount()
{
    TConfig::SetConfig(str(TConfig::kCurrentSpriteCount), str::getFormatted("%d", gSpriteCount));
}

// Truncation toward zero; values beyond int (a wild matrix) are pinned
// rather than converted with undefined results, and NaN reads as 0.
int TruncToInt(float v)
{
    if (!(v == v))
        return 0;
    if (v >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// A strict less-than, so equal layers compare equivalent; upper_bound and stable_sort therefore
// keep siblings of one layer in the order they were added.
bool ByLayer(std::shared_ptr<TSprite> const& a, std::shared_ptr<TSprite> const& b)
{
    return a->mLayer < b->mLayer;
}

}  // namespace

TSprite::TSprite(int layer) : mLayer(layer)
{
    ++gSpriteCount;
    PublishSpriteCount();
}

TSprite::~TSprite()
{
    // The children's back pointers are cleared before the list is released, so no child held
    // elsewhere keeps a pointer to this sprite.
    RemoveChildren();
    --gSpriteCount;
    if (gSpriteCount == 0)
        gPickTarget.reset();
    PublishSpriteCount();
}

std::shared_ptr<TSprite> TSprite::Create(int layer, std::shared_ptr<TTexture> texture)
{
    std::shared_ptr<TSprite> sprite = std::make_shared<TSprite>(layer);
    if (texture)
        sprite->SetTexture(texture);
    return sprite;
}

void TSprite::AddChild(std::shared_ptr<TSprite> child)
{
    if (!child)
        return;
    // Null, an existing child, this sprite itself and any of its ancestors are refused; the last
    // two would make a cycle.
    if (child->mParent == this)
        return;
    for (TSprite* up = this; up; up = up->mParent) {
        if (up == child.get())
            return;
    }
    // The argument's reference keeps the child alive while it leaves its old parent's list.
    if (child->mParent)
        child->mParent->RemoveChild(child);
    // The list is always sorted, so inserting after the last child of the same
    // or a lower layer is the stable sort of an append.
    auto at = std::upper_bound(mChildren.begin(), mChildren.end(), child, ByLayer);
    // Example: with children of layers -1, 0, 0, 2, a new child of layer 0 is inserted at index 3,
    // after both zeros.
    mChildren.insert(at, child);
    child->mParent = this;
}

bool TSprite::RemoveChild(std::shared_ptr<TSprite> child)
{
    auto it = std::find(mChildren.begin(), mChildren.end(), child);
    if (it == mChildren.end())
        return false;
    child->mParent = nullptr;
    mChildren.erase(it);
    return true;
}

void TSprite::RemoveChildren()
{
    for (std::shared_ptr<TSprite> const& child : mChildren)
        child->mParent = nullptr;
    mChildren.clear();
}

void TSprite::SetLayer(int layer)
{
    if (layer == mLayer)
        return;
    mLayer = layer;
    if (mParent)
        mParent->ResortSprites();
}

void TSprite::ResortSprites()
{
    std::stable_sort(mChildren.begin(), mChildren.end(), ByLayer);
}

void TSprite::SetTexture(std::shared_ptr<TTexture> texture)
{
    mTexture = texture;
}

void TSprite::Draw(TDrawSpec const& parent, int depth)
{
    if (!mVisible)
        return;
    TDrawSpec local = mDrawSpec.Combine(parent);
    size_t i = 0;
    // Indices rather than iterators: a child's draw may add to this list.
    if (depth != 0) {
        // Negative layers are drawn under the parent and the rest over it. A depth of 0 draws this
        // sprite alone, and a negative depth never reaches 0, so it draws the whole subtree.
        for (; i < mChildren.size() && mChildren[i]->mLayer < 0; ++i)
            mChildren[i]->Draw(local, depth - 1);
    }
    DrawSelf(local);
    if (depth != 0) {
        for (; i < mChildren.size(); ++i)
            mChildren[i]->Draw(local, depth - 1);
    }
}

void TSprite::DrawSelf(TDrawSpec const& local)
{
    if (mTexture)
        mTexture->DrawSprite(local);
}

TRect TSprite::GetRect(TDrawSpec const& parent, int depth)
{
    TDrawSpec local = mDrawSpec.Combine(parent);
    TRect result = kEmptySpriteRect;
    if (mTexture) {
        float w, h;
        // With a source rect, its right and bottom give the size; otherwise the texture's size is
        // used.
        if (local.mFlags & kDrawUseSrcRect) {
            w = static_cast<float>(local.mSrcRect.right);
            h = static_cast<float>(local.mSrcRect.bottom);
        } else {
            w = static_cast<float>(mTexture->GetWidth());
            h = static_cast<float>(mTexture->GetHeight());
        }
        // Example: a 64 by 32 texture without a centre gives o = (-32, -16) and, under the
        // identity matrix, the rect {-32, -16, 32, 16}.
        TVec2 o = (local.mFlags & kDrawUseCenter) ? -local.mCenter : TVec2(-0.5f * w, -0.5f * h);
        TVec2 corners[4] = {o, TVec2(o.x + w, o.y), TVec2(o.x, o.y + h), TVec2(o.x + w, o.y + h)};
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        for (int i = 0; i < 4; ++i) {
            TVec2 p = corners[i] * local.mMatrix;
            if (i == 0 || p.x < minX)
                minX = p.x;
            if (i == 0 || p.y < minY)
                minY = p.y;
            if (i == 0 || p.x > maxX)
                maxX = p.x;
            if (i == 0 || p.y > maxY)
                maxY = p.y;
        }
        result = TRect{TruncToInt(minX), TruncToInt(minY), TruncToInt(maxX), TruncToInt(maxY)};
    }
    if (depth != 0) {
        for (size_t i = 0; i < mChildren.size(); ++i)
            result.Union(result, mChildren[i]->GetRect(local, depth - 1));
    }
    return result;
}

bool TSprite::HitTest(TPoint const& point, TDrawSpec const& parent, int alphaThreshold, int depth)
{
    static str const alwaysTestChildren(TConfig::kSpriteAlwaysTestChildren);
    // A sprite without a texture is tested only when the config setting is nonzero.
    if (!mTexture && TConfig::GetConfig(alwaysTestChildren, str()).to_int() == 0)
        return false;
    if (!mVisible)
        return false;
    TRect r = GetRect(parent, depth);
    // Right and bottom are exclusive; a negative threshold stops at this bounds test.
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom)
        return false;
    if (alphaThreshold < 0)
        return true;
    return PickAlpha(point, parent, alphaThreshold, depth);
}

// Draws the subtree into the pick target in the alpha pass, moved so that the
// tested point lands on the target's pixel (1, 1), and reads that pixel's
// coverage back.
bool TSprite::PickAlpha(TPoint const& point, TDrawSpec const& parent, int alphaThreshold, int depth)
{
    if (!gPickTarget)
        gPickTarget = TTexture::Create(4, 4, true);
    if (!gPickTarget)
        return false;
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->BeginRenderTarget(gPickTarget, TRenderer::kRenderTargetAlphaPass))
        return false;
    // The probed pixel is cleared before drawing, so only this subtree's coverage is read.
    renderer->FillRect(TURect{1, 1, 2, 2}, TColor{0, 0, 0, 0});
    bool opened = renderer->Begin2d();
    TDrawSpec moved = parent;
    // Example: point (100, 40) adds -99 and -39 to the matrix's third row, moving that point onto
    // pixel (1, 1).
    moved.mMatrix.m[2][0] += 1.0f - static_cast<float>(point.x);
    moved.mMatrix.m[2][1] += 1.0f - static_cast<float>(point.y);
    Draw(moved, depth);
    if (opened)
        renderer->End2d();
    renderer->EndRenderTarget();

    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!gPickTarget->Lock(&pixels, &pitch))
        return false;
    // A 16-bit frame keeps only four bits of alpha.
    static str const sixteenBitMode("16bitmode");
    if (alphaThreshold > 240 && renderer->GetOption(sixteenBitMode).to_int() != 0)
        alphaThreshold = alphaThreshold / 16 * 16;
    // The pixel is read only when the locked surface really holds it.
    bool inside = pixels && pitch >= 2 && gPickTarget->GetHeight() >= 2;
    // pitch counts pixels here, so pixels[pitch + 1] is row 1, column 1.
    bool hit = inside && alphaThreshold <= pixels[pitch + 1].Alpha();
    gPickTarget->Unlock();
    return hit;
}
