// The OpenGL texture storage. Fills, clears and texture-to-texture copies
// draw straight into the texture through a framebuffer object.
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstring>

#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/gldisplay.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"
#include "nblib/render/texturedata.h"
#include "nblib/render/texturetarget.h"

namespace {

// Each dimension rounded up to a power of two; 0 stays 0.
unsigned int RoundUp(unsigned int n)
{
    return n == 0 ? 0 : nbPowerOfTwo(n);
}

// The handler, made with the renderer when there is none yet.
TGLDisplayHandler* Handler()
{
    if (!TGLDisplayHandler::GetInstance())
        TRenderer::GetInstance();
    return TGLDisplayHandler::GetInstance();
}

// Returns the platform's pixel size, or 32 when there is no platform or it has no platform data.
// FillRect compares this value with 16.
int DisplayPixelSize()
{
    TPlatform* platform = TPlatform::GetInstance();
    TPlatformData* data = platform ? platform->GetPlatformData() : nullptr;
    return data ? data->GetPixelSize() : 32;
}

}  // namespace

// Returns null for a null texture, and also for a texture whose data is not GL storage, because
// dynamic_cast yields null on a type mismatch.
TGLTextureData* nbGLStorage(std::shared_ptr<TTexture> const& texture)
{
    return texture ? dynamic_cast<TGLTextureData*>(texture->GetTextureData()) : nullptr;
}

// Every operation here that touches GL first has the display handler draw
// what it has batched (which may use this texture, or draw into the frame
// this reads) and forget the GL state it set, which these change.
TGLTextureData::~TGLTextureData()
{
    TGLDisplayHandler::BeforeDirectGL();
    // The handler is cleared of this pointer before the GL name is deleted, so it is not left
    // pointing at destroyed storage. A texture that never got a name deletes nothing.
    if (TGLDisplayHandler* handler = TGLDisplayHandler::GetInstance()) {
        if (handler->GetTextureData() == this)
            handler->SetTextureData(nullptr);
    }
    if (mTextureName != kNoTexture) {
        GLuint name = mTextureName;
        glDeleteTextures(1, &name);
    }
}

// There are two layouts. In memory-only mode the surface is exactly width x height with no
// padding. In GL mode each side is rounded to a power of two, made square when the display needs
// it, and the image is centred by mPadX and mPadY. For example, 100x60 gives a 128x64 surface with
// pads 14 and 2; on a square-only display it gives 128x128 with pads 14 and 34.
bool TGLTextureData::CreateSurface(unsigned int width, unsigned int height, bool clear, TColor32* pixels)
{
    TGLDisplayHandler::BeforeDirectGL();
    mLevel = 0;
    TGLDisplayHandler* handler = Handler();
    // A simple texture wider than the display is switched to memory only. From then on CopyPixels
    // sends it through DrawSFB or DrawSV instead of drawing it as a GL texture.
    if (width > static_cast<unsigned int>(handler->GetDisplayRect().width) && (mFlags & kTexSimple))
        mFlags |= kTexMemoryOnly;

    if (mFlags & kTexMemoryOnly) {
        mWidth = mSurfaceWidth = width;
        mHeight = mSurfaceHeight = height;
        mPadX = mPadY = 0;
        // The buffer is sized to the whole surface first, so the size check in FillSurface passes
        // and any rows the pixels do not cover keep the default colour.
        mPixels.assign(static_cast<size_t>(width) * height, TColor32());
        if (pixels)
            FillSurface(width, height, pixels);
        if (clear)
            Clear();
        return true;
    }

    mWidth = width;
    mHeight = height;
    mSurfaceWidth = RoundUp(width);
    mSurfaceHeight = RoundUp(height);
    if (handler->IsSquareOnly())
        mSurfaceWidth = mSurfaceHeight = std::max(mSurfaceWidth, mSurfaceHeight);
    mPadX = (mSurfaceWidth - width) / 2;
    mPadY = (mSurfaceHeight - height) / 2;

    // The GL name is reused across calls, so creating the surface again respecifies the same
    // texture.
    if (mTextureName == kNoTexture) {
        GLuint name = 0;
        glGenTextures(1, &name);
        mTextureName = name;
    }
    glBindTexture(GL_TEXTURE_2D, mTextureName);
    mGLMinFilter = GL_LINEAR;
    // Only alpha textures are magnified linearly; opaque ones use the nearest texel.
    mGLMagFilter = (mFlags & kTexAlpha) ? GL_LINEAR : GL_NEAREST;
    mGLWrapS = mGLWrapT = GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mGLMinFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mGLMagFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mGLWrapS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mGLWrapT);
    // Errors left pending by earlier GL calls are drained here, so the check after glTexImage2D
    // sees only its own error.
    while (glGetError() != GL_NO_ERROR) {
    }
    // A mipmapped image makes its texture anew when filled. Otherwise pixels
    // of the surface's own size are its first contents: storage made empty
    // is cleared by the driver only to be written over at once.
    if (pixels && (mFlags & kTexMipmap))
        return FillSurface(width, height, pixels);
    // Pixels are passed straight to glTexImage2D only when they already match the padded surface,
    // e.g. 64x32 pixels into a 64x32 surface. Pixels of 100x60 for a 128x64 surface are instead
    // handed to FillSurface once the storage exists.
    bool filled = pixels && width == mSurfaceWidth && height == mSurfaceHeight;
    if (filled) {
        // Rows are tightly packed at 4-byte alignment, which matches rows of 32-bit TColor32
        // values exactly width texels long.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    }
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(mSurfaceWidth), static_cast<GLsizei>(mSurfaceHeight),
                 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, filled ? pixels : nullptr);
    if (glGetError() != GL_NO_ERROR)
        return false;
    if (pixels && !filled)
        FillSurface(width, height, pixels);
    // Clearing runs after filling, so when both are asked for, the surface ends up cleared.
    if (clear)
        Clear();
    return true;
}

bool TGLTextureData::FillSurface(unsigned int width, unsigned int height, TColor32* pixels)
{
    TGLDisplayHandler::BeforeDirectGL();
    // In memory the pixels are copied row by row into the top-left corner, clipped to the smaller
    // of the two widths and of the two heights. Rows are read at a pitch of width texels and
    // written at a pitch of mSurfaceWidth.
    if (mFlags & kTexMemoryOnly) {
        if (mPixels.size() < static_cast<size_t>(mSurfaceWidth) * mSurfaceHeight)
            return true;
        unsigned int rows = std::min(mHeight, height);
        unsigned int cols = std::min(mWidth, width);
        for (unsigned int y = 0; y < rows; ++y)
            memcpy(&mPixels[static_cast<size_t>(y) * mSurfaceWidth], pixels + static_cast<size_t>(y) * width,
                   cols * sizeof(TColor32));
        return true;
    }
    // Without a GL name there is nothing to fill, and this still counts as success.
    if (mTextureName == kNoTexture)
        return true;
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // For mipmaps the texture is deleted and created again under a new name, so gluBuild2DMipmaps
    // starts from fresh storage and builds every level from the given image. mTextureName changes
    // here, so no caller should keep the old name.
    if (mFlags & kTexMipmap) {
        GLuint name = mTextureName;
        glDeleteTextures(1, &name);
        glGenTextures(1, &name);
        mTextureName = name;
        glBindTexture(GL_TEXTURE_2D, mTextureName);
        mGLMinFilter = GL_LINEAR_MIPMAP_LINEAR;
        mGLMagFilter = GL_LINEAR;
        mGLWrapS = mGLWrapT = GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mGLMinFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mGLMagFilter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mGLWrapS);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mGLWrapT);
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA8, static_cast<GLint>(width), static_cast<GLint>(height), GL_BGRA,
                          GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
        glBindTexture(GL_TEXTURE_2D, 0);
        return true;
    }
    glBindTexture(GL_TEXTURE_2D, mTextureName);
    // Uploads at mLevel, which CreateSurface sets to 0.
    glTexImage2D(GL_TEXTURE_2D, mLevel, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                 GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
    return true;
}

// Memory textures hand out their own buffer. GL textures are read back into mShadow, and that
// pointer stays valid until a later Lock resizes the buffer. The pitch is counted in texels, not
// bytes, and covers the full padded surface.
bool TGLTextureData::Lock(TColor32** pixels, unsigned int* pitch)
{
    if (!pixels || !pitch)
        return false;
    TGLDisplayHandler::BeforeDirectGL();
    if (mFlags & kTexMemoryOnly) {
        if (mPixels.empty())
            return false;
        *pixels = mPixels.data();
        *pitch = mSurfaceWidth;
        return true;
    }
    if (mTextureName == kNoTexture || mSurfaceWidth == 0 || mSurfaceHeight == 0)
        return false;
    mShadow.resize(static_cast<size_t>(mSurfaceWidth) * mSurfaceHeight);
    // The glFinish calls on both sides of the read make drawing already queued into this texture
    // complete first, and make the copy whole before the caller uses it.
    glFinish();
    glBindTexture(GL_TEXTURE_2D, mTextureName);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mShadow.data());
    glFinish();
    *pixels = mShadow.data();
    *pitch = mSurfaceWidth;
    return true;
}

// Pairs with Lock. For textures without alpha it forces the image area opaque; for GL textures it
// then uploads the whole shadow buffer back as the full padded surface.
void TGLTextureData::Unlock()
{
    TGLDisplayHandler::BeforeDirectGL();
    bool memory = (mFlags & kTexMemoryOnly) != 0;
    std::vector<TColor32>& buffer = memory ? mPixels : mShadow;
    if (buffer.empty())
        return;
    if (!(mFlags & kTexAlpha)) {
        // Only the top-left mWidth x mHeight texels, bounded by the surface, are forced opaque.
        // The padding keeps whatever it held.
        for (unsigned int y = 0; y < mHeight && y < mSurfaceHeight; ++y)
            for (unsigned int x = 0; x < mWidth && x < mSurfaceWidth; ++x)
                buffer[static_cast<size_t>(y) * mSurfaceWidth + x].SetAlpha(255);
    }
    // A memory texture was edited in place, so there is nothing to upload.
    if (memory || mTextureName == kNoTexture)
        return;
    glFinish();
    glBindTexture(GL_TEXTURE_2D, mTextureName);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(mSurfaceWidth), static_cast<GLsizei>(mSurfaceHeight),
                 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mShadow.data());
    glFinish();
}

void TGLTextureData::ProcessColor()
{
    // The flag and kTexAlpha are set before Lock, so even a failed Lock makes later calls do
    // nothing.
    if (mColorProcessed)
        return;
    mColorProcessed = true;
    // kTexAlpha is set before Unlock so that Unlock does not force alpha back to 255 over the
    // texels made transparent below.
    mFlags |= kTexAlpha;
    TColor32* pixels = nullptr;
    unsigned int pitch = 0;
    if (!Lock(&pixels, &pitch))
        return;
    size_t count = static_cast<size_t>(pitch) * mSurfaceHeight;
    // Covers the whole padded surface. A texel with full blue and red and no green becomes
    // all-zero, fully transparent; every other texel becomes opaque.
    for (size_t i = 0; i < count; ++i) {
        TColor32& p = pixels[i];
        if (p.Blue() == 255 && p.Green() == 0 && p.Red() == 255)
            p = TColor32(0u);
        else
            p.SetAlpha(255);
    }
    Unlock();
}

void TGLTextureData::Clear()
{
    TGLDisplayHandler::BeforeDirectGL();
    if (mFlags & kTexMemoryOnly) {
        std::fill(mPixels.begin(), mPixels.end(), TColor32());
        return;
    }
    if (mTextureName == kNoTexture)
        return;
    // The target lives until the end of the function, so the clear below goes into this texture's
    // whole padded surface. If the target cannot be made, nothing is cleared.
    TTextureTarget target(mTextureName, mSurfaceWidth, mSurfaceHeight);
    if (!target.Ready())
        return;
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
}

// Right and bottom are exclusive: (2, 3, 5, 4) fills three texels of one row. Textures without
// alpha get the colour's alpha forced to 1.
void TGLTextureData::FillRect(int left, int top, int right, int bottom, TColor const& colour, bool avoidIf16Bit)
{
    TGLDisplayHandler::BeforeDirectGL();
    TColor c = colour;
    if (!(mFlags & kTexAlpha))
        c.a = 1;
    // Only the part within the surface is written.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, static_cast<int>(mSurfaceWidth));
    bottom = std::min(bottom, static_cast<int>(mSurfaceHeight));
    if (right <= left || bottom <= top)
        return;
    TColor32 packed(c);

    if (mFlags & kTexMemoryOnly) {
        if (mPixels.empty())
            return;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                mPixels[static_cast<size_t>(y) * mSurfaceWidth + x] = packed;
        return;
    }
    if (mTextureName == kNoTexture)
        return;
    // When 16-bit displays are to be avoided and the display is 16-bit, or when FillRectIsBuggy()
    // is true, the block is uploaded as texels with glTexSubImage2D instead of being drawn through
    // a framebuffer.
    if ((avoidIf16Bit && DisplayPixelSize() == 16) || FillRectIsBuggy()) {
        std::vector<TColor32> block(static_cast<size_t>(right - left) * (bottom - top), packed);
        glFinish();
        glBindTexture(GL_TEXTURE_2D, mTextureName);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexSubImage2D(GL_TEXTURE_2D, 0, left, top, right - left, bottom - top, GL_BGRA,
                        GL_UNSIGNED_INT_8_8_8_8_REV, block.data());
        return;
    }
    TTextureTarget target(mTextureName, mSurfaceWidth, mSurfaceHeight);
    if (!target.Ready())
        return;
    // The fill is a plain rectangle in the current GL colour, with the clipped texel bounds as its
    // corners.
    glColor4f(c.r, c.g, c.b, c.a);
    glRecti(left, top, right, bottom);
}

// Copies a rectangle of this texture to (x, y) in destination, or on screen when destination is
// null; with no rect given it copies the whole mWidth x mHeight image. One of four paths is chosen
// by whether this texture is memory-only and whether there is a destination. A destination that is
// not GL storage or is memory-only is refused.
void TGLTextureData::CopyPixels(int x, int y, TRect const* rect, std::shared_ptr<TTexture> destination)
{
    TRect source = rect ? *rect : TRect{0, 0, static_cast<int>(mWidth), static_cast<int>(mHeight)};
    TGLTextureData* target = nbGLStorage(destination);
    if (destination && (!target || target->IsMemoryOnly()))
        return;
    TGLDisplayHandler::BeforeDirectGL();
    TGLDisplayHandler* handler = Handler();
    // Scissoring is turned off for a texture destination so the screen's clip cannot cut the copy,
    // and on for the screen. It is left on afterwards in both cases.
    if (destination)
        glDisable(GL_SCISSOR_TEST);
    else
        glEnable(GL_SCISSOR_TEST);
    // The blend mode is saved and forced opaque so the copy replaces destination texels instead of
    // blending with them, then restored afterwards.
    TRenderer::EBlendMode blend = handler->GetBlendMode();
    handler->SetBlendMode(TRenderer::kBlendOpaque);
    glDisable(GL_BLEND);
    if (!IsMemoryOnly()) {
        if (destination)
            DrawVV(x, y, source, target);
        else
            Draw(x, y, &source, true);
    } else {
        if (destination)
            DrawSV(x, y, source, target);
        else
            DrawSFB(x, y, source);
    }
    handler->SetBlendMode(blend);
    glEnable(GL_SCISSOR_TEST);
    // A second call after the copy makes the handler drop the state the copy paths left behind,
    // such as bindings and filters.
    TGLDisplayHandler::BeforeDirectGL();
}

// This texture's rectangle as one quad in the frame buffer (or the open
// render target), through the handler's 2D state.
void TGLTextureData::Draw(int x, int y, TRect const* rect, bool)
{
    TRenderer* renderer = TRenderer::GetInstance();
    TGLDisplayHandler* handler = Handler();
    bool in2d = renderer->In2d();
    bool in3d = renderer->In3d();
    // Whether the renderer is in 2D or 3D is saved, 2D is entered for the draw, and both are
    // restored afterwards. The blend mode read before the switch is set again after it.
    TRenderer::EBlendMode blend = handler->GetBlendMode();
    if (in3d)
        handler->End3d();
    if (!in2d)
        handler->Begin2d();
    handler->SetBlendMode(blend);

    // The rectangle's top-left pixel lands at (x, y) of the screen or of the
    // open render target: the 2D projection already puts y downwards.
    float w = static_cast<float>(rect->right - rect->left);
    float h = static_cast<float>(rect->bottom - rect->top);
    TGLViewport display = handler->GetDisplayRect();
    TVec2 corners[4] = {TVec2(0, 0), TVec2(w, 0), TVec2(w, h), TVec2(0, h)};
    // A zero surface size is treated as 1 so the texture coordinates below never divide by zero.
    float sw = mSurfaceWidth ? static_cast<float>(mSurfaceWidth) : 1.0f;
    float sh = mSurfaceHeight ? static_cast<float>(mSurfaceHeight) : 1.0f;
    // Texture coordinates are the rectangle over the padded surface: a rect from 0 to 100 on a
    // 128-wide surface gives u from 0 to 0.78125.
    TVec2 tex[2] = {TVec2(rect->left / sw, rect->top / sh), TVec2(rect->right / sw, rect->bottom / sh)};
    TTransformedLitVert verts[4];
    CreateVertsFromRect(TVec2(static_cast<float>(x), static_cast<float>(y)), verts, corners, tex, TMat3(), 1.0f,
                        TColor{1, 1, 1, 1});

    // The viewport and clip cover the whole display for the draw and are popped afterwards.
    handler->PushViewport(display.x, display.y, display.x + display.width, display.y + display.height);
    renderer->PushClippingRectangle(
        TURect{0, 0, static_cast<unsigned int>(display.width), static_cast<unsigned int>(display.height)});
    // The handler's current texture is swapped for this one only for the draw, then restored.
    TGLTextureData* previous = handler->GetTextureData();
    handler->SetTextureData(this);
    handler->DrawVertices(TRenderer::kDrawTriangleFan, TVertexSet(verts, 4));
    handler->SetTextureData(previous);
    renderer->PopClippingRectangle();
    if (!in2d)
        handler->End2d();
    if (in3d)
        handler->Begin3d();
    handler->PopViewport();
}

// GL to GL: the source rectangle drawn straight into the destination.
void TGLTextureData::DrawVV(int x, int y, TRect const& rect, TGLTextureData* destination)
{
    if (mTextureName == kNoTexture || destination->mTextureName == kNoTexture)
        return;
    // The destination becomes the render target for the rest of the function. The source filters
    // are set to nearest and GL_REPLACE is used so each destination texel takes one source texel
    // unchanged. The filters are changed directly here, so ForgetParameters is called after.
    TTextureTarget target(destination->mTextureName, destination->mSurfaceWidth, destination->mSurfaceHeight);
    if (!target.Ready())
        return;
    float sw = static_cast<float>(mSurfaceWidth);
    float sh = static_cast<float>(mSurfaceHeight);
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, mTextureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    ForgetParameters();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    // Quad corners run clockwise from (x, y) to (x + w, y + h), each paired with the matching
    // corner of the source rect in normalised coordinates.
    glTexCoord2f(rect.left / sw, rect.top / sh);
    glVertex2i(x, y);
    glTexCoord2f(rect.right / sw, rect.top / sh);
    glVertex2i(x + w, y);
    glTexCoord2f(rect.right / sw, rect.bottom / sh);
    glVertex2i(x + w, y + h);
    glTexCoord2f(rect.left / sw, rect.bottom / sh);
    glVertex2i(x, y + h);
    glEnd();
}

// Memory to GL: the part of the rectangle that lands inside the destination.
void TGLTextureData::DrawSV(int x, int y, TRect const& rect, TGLTextureData* destination)
{
    // Example: rect (0, 0, 50, 40) at x = -10, y = 5 into a 64x64 destination. Clipping the target
    // (-10, 5, 40, 45) gives (0, 5, 40, 45), with srcLeft 10 and srcTop 0. On a 50-wide source the
    // right edge stays at min(40, 0 + 50 - 10) = 40, so a 40x40 block is copied from source column
    // 10.
    if (destination->mTextureName == kNoTexture || mPixels.empty())
        return;
    int w = rect.right - rect.left;
    int h = rect.bottom - rect.top;
    TRect want{x, y, x + w, y + h};
    TRect bounds{0, 0, static_cast<int>(destination->mWidth), static_cast<int>(destination->mHeight)};
    TRect cut;
    cut.Intersect(want, bounds);
    // The source must stay inside this texture's pixels too.
    int srcLeft = cut.left - x + rect.left;
    int srcTop = cut.top - y + rect.top;
    // A source position left of or above this texture moves the destination edge by the same
    // amount, which keeps source and destination aligned.
    if (srcLeft < 0) {
        cut.left -= srcLeft;
        srcLeft = 0;
    }
    if (srcTop < 0) {
        cut.top -= srcTop;
        srcTop = 0;
    }
    // Right and bottom are trimmed so the read stays inside this texture's mSurfaceWidth x
    // mSurfaceHeight.
    cut.right = std::min(cut.right, cut.left + static_cast<int>(mSurfaceWidth) - srcLeft);
    cut.bottom = std::min(cut.bottom, cut.top + static_cast<int>(mSurfaceHeight) - srcTop);
    if (cut.right <= cut.left || cut.bottom <= cut.top)
        return;
    glBindTexture(GL_TEXTURE_2D, destination->mTextureName);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    destination->ForgetParameters();
    // The row length and skips pick the sub-block out of mPixels, whose rows are mSurfaceWidth
    // texels long. They are set back to 0 afterwards so later uploads read from the start of their
    // buffers.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(mSurfaceWidth));
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, srcLeft);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, srcTop);
    glTexSubImage2D(GL_TEXTURE_2D, 0, cut.left, cut.top, cut.right - cut.left, cut.bottom - cut.top, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, mPixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
}

// Memory to the frame buffer: the rectangle's top row lands on screen row y.
void TGLTextureData::DrawSFB(int x, int y, TRect const& rect)
{
    // glDrawPixels draws upwards from the raster position, so a y zoom of -1 together with a
    // window position measured from the bottom puts the rect's top row on screen row y counted
    // from the top. With display height 600 and y 10, the window y is 590.
    if (mPixels.empty())
        return;
    TRect bounds{0, 0, static_cast<int>(mSurfaceWidth), static_cast<int>(mSurfaceHeight)};
    TRect cut;
    cut.Intersect(rect, bounds);
    if (cut.right <= cut.left || cut.bottom <= cut.top)
        return;
    TGLViewport display = Handler()->GetDisplayRect();
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelZoom(1.0f, -1.0f);
    glWindowPos2i(x + cut.left - rect.left, display.height - (y + cut.top - rect.top));
    // Pixel-store settings are client state and not covered by glPushAttrib, so they are reset by
    // hand below.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(mSurfaceWidth));
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, cut.left);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, cut.top);
    glDrawPixels(cut.right - cut.left, cut.bottom - cut.top, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, mPixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPopAttrib();
}
