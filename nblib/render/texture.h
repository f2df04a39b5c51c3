// TTexture: the engine's image asset, a named shared handle over a pixel
// storage. Textures come from image files (optionally merged with an alpha
// image) or are created blank as drawing surfaces and render targets.
#pragma once

#include <memory>
#include <utility>

#include "nblib/assets/asset.h"
#include "nblib/base/colour.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"

class TTextureData;
struct TDrawSpec;

class TTexture : public TAsset {
public:
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TTexture::ClassId); }
    char const* GetTypeName() const override { return "TTexture"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TAsset::IsKindOf(id); }

    ~TTexture() override;

    // flags: bit 0 mipmaps, bit 1 alpha, bit 2 opaque.
    enum { kGetMipmap = 1, kGetAlpha = 2, kGetOpaque = 4 };
    static std::shared_ptr<TTexture> Get(str name, unsigned int flags = 0);
    static std::shared_ptr<TTexture> GetSimple(str name);
    static std::shared_ptr<TTexture> GetMerged(str image, str mask, unsigned int flags = 0);
    static std::shared_ptr<TTexture> Create(unsigned int width, unsigned int height, bool alpha);
    static std::shared_ptr<TTexture> InternalGet(str key);
    static std::shared_ptr<TTexture> InternalNew(str key);

    void Release() override;
    void Restore() override;
    virtual void DrawSprite(float x, float y, float alpha, float scale, float rotation, unsigned int flags);
    virtual void DrawSprite(TDrawSpec const& spec);
    virtual void CopyPixels(int x, int y, TRect const* source, std::shared_ptr<TTexture> target);
    virtual unsigned int GetWidth() const;
    virtual unsigned int GetHeight() const;

    std::pair<unsigned int, unsigned int> GetInternalSize() const;
    bool HasAlpha() const;
    bool IsSimple() const;
    bool Lock(TColor32** pixels, unsigned int* pitch);
    void Unlock();
    void Clear();
    void MarkMemoryUsed() {}

    TTextureData* GetTextureData() const { return mData; }

protected:
    TTexture();

private:
    TTextureData* mData;
};
