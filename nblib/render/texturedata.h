// A texture's pixel storage: TTextureData with the names, sizes and flags
// the texture asks about, and the file loader that decodes an image into
// it; TGLTextureData, its OpenGL form.
#pragma once

#include <memory>
#include <vector>

#include "nblib/base/colour.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"

class TTexture;

enum {
    kTexAlpha = 0x02,
    kTexAutoAlpha = 0x04,
    kTexMipmap = 0x08,
    kTexSimple = 0x10,
    kTexMemoryOnly = 0x20,
    kTexCreated = 0x80,
};

// Images whose width or height exceeds this are refused before any pixel
// buffer is made.
constexpr unsigned int kMaxImageSide = 8192;
// Without "slow", a surface side above this fails the load.
constexpr unsigned int kMaxSurfaceSide = 1024;

// The smallest power of two not below n (1 for 0 and 1).
unsigned int nbPowerOfTwo(unsigned int n);

class TTextureData {
public:
    virtual ~TTextureData() = default;

    virtual void Release() = 0;
    virtual void Restore() = 0;
    virtual bool FillSurface(unsigned int width, unsigned int height, TColor32* pixels) = 0;
    // With pixels (width x height, rows width apart) the surface is made
    // holding them, in one step rather than made and then filled.
    virtual bool CreateSurface(unsigned int width, unsigned int height, bool clear, TColor32* pixels = nullptr) = 0;
    virtual void CopyPixels(int x, int y, TRect const* rect, std::shared_ptr<TTexture> destination) = 0;
    virtual void Clear() = 0;
    virtual bool Lock(TColor32** pixels, unsigned int* pitch) = 0;
    virtual void Unlock() = 0;

    // Decodes file (with any "?" options) and, when given, its alpha image;
    // true when the texture now holds an image.
    bool LoadFile(char const* file, char const* mask);

    static str TextureHandle(str name, bool alpha, bool mipmap, bool simple);
    static str TextureHandle(str name, str mask, bool mipmap, bool simple);

    str mName;
    str mMaskName;
    unsigned int mWidth = 0;
    unsigned int mHeight = 0;
    unsigned int mSurfaceWidth = 0;
    unsigned int mSurfaceHeight = 0;
    unsigned int mPadX = 0;
    unsigned int mPadY = 0;
    unsigned int mFlags = 0;
};

class TGLTextureData : public TTextureData {
public:
    static constexpr unsigned int kNoTexture = ~0u;

    TGLTextureData() = default;
    ~TGLTextureData() override;

    void Release() override {}
    void Restore() override {}
    bool FillSurface(unsigned int width, unsigned int height, TColor32* pixels) override;
    bool CreateSurface(unsigned int width, unsigned int height, bool clear, TColor32* pixels = nullptr) override;
    void CopyPixels(int x, int y, TRect const* rect, std::shared_ptr<TTexture> destination) override;
    void Clear() override;
    bool Lock(TColor32** pixels, unsigned int* pitch) override;
    void Unlock() override;

    void FillRect(int left, int top, int right, int bottom, TColor const& colour, bool avoidIf16Bit);
    // Pure magenta becomes transparent black, everything else opaque; once.
    void ProcessColor();
    // The driver test of the fill and clear paths: no driver here needs the
    // upload workaround.
    static bool FillRectIsBuggy() { return false; }

    bool IsMemoryOnly() const { return (mFlags & kTexMemoryOnly) != 0; }
    unsigned int GetTextureName() const { return mTextureName; }

    // The filters and wrap modes the GL texture has, as last set through the
    // display handler; 0 when not known.
    int mGLMinFilter = 0;
    int mGLMagFilter = 0;
    int mGLWrapS = 0;
    int mGLWrapT = 0;
    void ForgetParameters() { mGLMinFilter = mGLMagFilter = mGLWrapS = mGLWrapT = 0; }

private:
    void Draw(int x, int y, TRect const* rect, bool toScreen);
    void DrawVV(int x, int y, TRect const& rect, TGLTextureData* destination);
    void DrawSV(int x, int y, TRect const& rect, TGLTextureData* destination);
    void DrawSFB(int x, int y, TRect const& rect);

    unsigned int mTextureName = kNoTexture;
    int mLevel = 0;
    std::vector<TColor32> mShadow;
    std::vector<TColor32> mPixels;
    bool mColorProcessed = false;
};

// The OpenGL storage of a texture; null for none.
TGLTextureData* nbGLStorage(std::shared_ptr<TTexture> const& texture);
