/*
 * Textures are shared assets registered with the asset manager under a key built from the file
 * name and the load options, so a second request with the same key returns the registered texture
 * instead of loading again. Get, GetSimple and GetMerged each look the key up first and otherwise
 * go through LoadNew, which registers a fresh texture, adjusts its storage flags and loads the
 * file, unregistering the key if the load fails. Create makes a blank surface under a key derived
 * from the object's address, and the destructor removes that key when the storage has no name. The
 * other methods forward to the storage and give zero, false or nothing when it is absent.
 */
#include "nblib/render/texture.h"

#include <algorithm>

#include "nblib/assets/assetmanager.h"
#include "nblib/assets/assetmap.h"
#include "nblib/base/config.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texturedata.h"

namespace {

str CreatedKey(TTexture const* texture)
{
    // The key is the object's address in hex followed by ":tex:r", unique while the texture lives;
    // the destructor rebuilds the same key from this to unregister it.
    return str::getFormatted("%lx:tex:r", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(texture)));
}

TGLDisplayHandler* Handler()
{
    TRenderer::GetInstance();
    return TGLDisplayHandler::GetInstance();
}

// A texture that is registered and loaded, or nothing.
std::shared_ptr<TTexture> LoadNew(str const& key, unsigned int setFlags, unsigned int clearFlags, str const& file,
                                  char const* mask)
{
    // Flags are adjusted before LoadFile because LoadFile reads kTexAutoAlpha and kTexSimple and
    // may change them from the file name's options.
    std::shared_ptr<TTexture> texture = TTexture::InternalNew(key);
    TTextureData* data = texture->GetTextureData();
    // Set bits are applied first and then cleared, so a bit named in both ends up cleared.
    data->mFlags = (data->mFlags | setFlags) & ~clearFlags;
    if (!data->LoadFile(file.c_str(), mask)) {
        // Nothing registered outlives a failed load.
        if (TAssetManager* manager = TAssetManager::GetInstance())
            manager->RemoveAsset(key);
        return nullptr;
    }
    return texture;
}

}  // namespace

TTexture::TTexture() : mData(Handler()->NewTextureData()) {}

TTexture::~TTexture()
{
    // Only nameless storage is unregistered under the address key; LoadFile gives loaded textures
    // a name, and those keep the key they were registered under.
    if (mData && mData->mName.length() == 0) {
        if (TAssetManager* manager = TAssetManager::GetInstance())
            manager->RemoveAsset(CreatedKey(this));
    }
    // The storage belongs to this texture and dies with it.
    delete mData;
}

std::shared_ptr<TTexture> TTexture::InternalGet(str key)
{
    TAssetManager* manager = TAssetManager::GetInstance();
    // Gives null when there is no asset manager.
    return manager ? nbAssetCast<TTexture>(manager->GetAsset(key)) : nullptr;
}

std::shared_ptr<TTexture> TTexture::InternalNew(str key)
{
    std::shared_ptr<TTexture> texture(new TTexture());
    if (key.length() == 0)
        key = CreatedKey(texture.get());
    if (TAssetManager* manager = TAssetManager::GetInstance())
        manager->AddAsset(key, texture);
    return texture;
}

std::shared_ptr<TTexture> TTexture::Get(str name, unsigned int flags)
{
    bool alpha = (flags & kGetAlpha) != 0;
    bool mipmap = (flags & kGetMipmap) != 0;
    // The key records the alpha and mipmap requests but not kGetOpaque.
    str key = TTextureData::TextureHandle(name, alpha, mipmap, false);
    if (std::shared_ptr<TTexture> found = InternalGet(key))
        return found;
    unsigned int set = 0, clear = 0;
    // kGetAlpha forces alpha and wins over kGetOpaque, which clears it; with neither,
    // kTexAutoAlpha lets LoadFile decide from whether the decoded image has alpha.
    if (alpha)
        set |= kTexAlpha;
    else if (flags & kGetOpaque)
        clear |= kTexAlpha;
    else
        set |= kTexAutoAlpha;
    // Mipmapping is always set or cleared explicitly, so the storage's default flag never decides
    // it.
    if (mipmap)
        set |= kTexMipmap;
    else
        clear |= kTexMipmap;
    return LoadNew(key, set, clear, name, nullptr);
}

void TTexture::RegisterLoader()
{
    // Loading by asset name uses flags 0: automatic alpha and no mipmaps.
    TAssetMap::SetLoader(kAssetTexture,
                         {ClassId(), [](str const& name) -> std::shared_ptr<TAsset> { return Get(name, 0); }});
}

std::shared_ptr<TTexture> TTexture::GetSimple(str name)
{
    str key = TTextureData::TextureHandle(name, false, false, true);
    if (std::shared_ptr<TTexture> found = InternalGet(key))
        return found;
    // Simple textures get a ":s" key, so they never share an entry with a texture from Get of the
    // same file.
    return LoadNew(key, kTexSimple | kTexAutoAlpha, 0, name, nullptr);
}

std::shared_ptr<TTexture> TTexture::GetMerged(str image, str mask, unsigned int flags)
{
    bool mipmap = (flags & kGetMipmap) != 0;
    str key = TTextureData::TextureHandle(image, mask, mipmap, false);
    if (std::shared_ptr<TTexture> found = InternalGet(key))
        return found;
    // A merged texture always has alpha, since the mask image supplies it.
    return LoadNew(key, kTexAlpha | (mipmap ? kTexMipmap : 0), 0, image, mask.c_str());
}

std::shared_ptr<TTexture> TTexture::Create(unsigned int width, unsigned int height, bool alpha)
{
    std::shared_ptr<TTexture> texture = InternalNew(str());
    TTextureData* data = texture->mData;
    // Created textures get no file name, so their address key is removed when they are destroyed.
    data->mFlags |= (alpha ? kTexAlpha : 0) | kTexCreated;
    if (!data->CreateSurface(width, height, true))
        return nullptr;
    return texture;
}

void TTexture::Release()
{
    if (mData)
        mData->Release();
}

void TTexture::Restore()
{
    if (mData)
        mData->Restore();
}

unsigned int TTexture::GetWidth() const
{
    return mData ? mData->mWidth : 0;
}

unsigned int TTexture::GetHeight() const
{
    return mData ? mData->mHeight : 0;
}

std::pair<unsigned int, unsigned int> TTexture::GetInternalSize() const
{
    if (!mData)
        return {0, 0};
    // Each side is the image plus its padding on both ends, rounded up to an even number; width
    // 100 with pad 14 gives 128, width 5 with pad 0 gives 6.
    return {(mData->mWidth + 2 * mData->mPadX + 1) & ~1u, (mData->mHeight + 2 * mData->mPadY + 1) & ~1u};
}

bool TTexture::HasAlpha() const
{
    return mData && (mData->mFlags & kTexAlpha);
}

bool TTexture::IsSimple() const
{
    return mData && (mData->mFlags & kTexSimple);
}

bool TTexture::Lock(TColor32** pixels, unsigned int* pitch)
{
    return mData && mData->Lock(pixels, pitch);
}

void TTexture::Unlock()
{
    if (mData)
        mData->Unlock();
}

void TTexture::Clear()
{
    if (mData)
        mData->Clear();
}

void TTexture::DrawSprite(TDrawSpec const& spec)
{
    TRenderer* renderer = TRenderer::GetInstance();
    // Nothing is drawn outside 2D mode, and simple textures are never drawn here.
    if (!mData || !renderer->In2d() || IsSimple())
        return;
    // Both the image size and the surface size are passed so the texture coordinates can cover
    // just the image inside the padded surface.
    TSpriteQuad quad = nbBuildSpriteQuad(spec, GetWidth(), GetHeight(), mData->mSurfaceWidth, mData->mSurfaceHeight);
    TTransformedLitVert verts[4];
    CreateVertsFromRect(TVec2(), verts, quad.corners, quad.tex, spec.mMatrix, spec.mAlpha, spec.mColor);

    // The clip rectangle is shifted into viewport coordinates (clip left 100 with viewport left 40
    // gives 60) and tested against the bounding box of the four vertices; a clip whose right edge
    // is not past its left one disables the test.
    if (renderer->SoftwareCulling()) {
        TURect clip = renderer->GetClippingRectangle();
        if (clip.right > clip.left) {
            TRect viewport;
            renderer->GetViewport(&viewport);
            float left = static_cast<float>(static_cast<int>(clip.left) - viewport.left);
            float right = static_cast<float>(static_cast<int>(clip.right) - viewport.left);
            float top = static_cast<float>(static_cast<int>(clip.top) - viewport.top);
            float bottom = static_cast<float>(static_cast<int>(clip.bottom) - viewport.top);
            float minX = verts[0].x, maxX = verts[0].x, minY = verts[0].y, maxY = verts[0].y;
            for (TTransformedLitVert const& v : verts) {
                minX = std::min(minX, v.x);
                maxX = std::max(maxX, v.x);
                minY = std::min(minY, v.y);
                maxY = std::max(maxY, v.y);
            }
            // Only a box entirely outside is skipped; one touching an edge is still drawn.
            if (minX > right || maxX < left || minY > bottom || maxY < top)
                return;
        }
    }

    // A new reference only when the texture changes.
    if (renderer->GetCurrentTexture() != this)
        renderer->SetTexture(GetCast<TTexture>());
    // A blend mode of -1 keeps whatever mode the renderer already has.
    if (spec.mBlendMode != -1)
        renderer->SetBlendMode(static_cast<TRenderer::EBlendMode>(spec.mBlendMode));
    renderer->DrawVertices(TRenderer::kDrawTriangleFan, TVertexSet(verts, 4));
}

void TTexture::DrawSprite(float x, float y, float alpha, float scale, float rotation, unsigned int flags)
{
    if (!mData || !TRenderer::GetInstance()->In2d())
        return;
    // The scale is applied before the translation is written, and the rotation after it.
    TDrawSpec spec(TVec2(), alpha, 1.0f, flags);
    if (scale != 1.0f)
        spec.mMatrix.Scale(scale);
    spec.mMatrix.m[2][0] = x;
    spec.mMatrix.m[2][1] = y;
    spec.mMatrix.Rotate(rotation);
    DrawSprite(spec);
}

void TTexture::CopyPixels(int x, int y, TRect const* source, std::shared_ptr<TTexture> target)
{
    // Copies are refused while a draw is in progress.
    if (TRenderer::GetInstance()->InDraw() || !mData)
        return;
    if (!source) {
        mData->CopyPixels(x, y, nullptr, target);
        return;
    }
    // The source is clamped to the texture; e.g. (-5, 0, 300, 50) on a 256 by 64 texture becomes
    // (0, 0, 256, 50), and the destination point is not moved to match.
    TRect r = *source;
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, static_cast<int>(GetWidth()));
    r.bottom = std::min(r.bottom, static_cast<int>(GetHeight()));
    mData->CopyPixels(x, y, &r, target);
}
