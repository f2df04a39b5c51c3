#include "nblib/window/image.h"

#include <utility>

#include "nblib/platform/platform.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/renderer.h"
#include "nblib/render/texture.h"
#include "nblib/script/luabind.h"
#include "nblib/window/windowmanager.h"
#include "nblib/window/windowstyle.h"

namespace {

void Invalidate() {
    if (TWindowManager* manager = TWindowManager::GetInstance()) manager->InvalidateScreen();
}

// The scale that fits a texture to the display: the height ratio when it
// enlarges, otherwise the width ratio.
float AutoScale(TTexture const& texture) {
    unsigned int width = 800, height = 600;
    bool fullscreen = false;
    if (TPlatform* platform = TPlatform::GetInstance()) platform->GetDisplay(&width, &height, &fullscreen);
    unsigned int const tw = texture.GetWidth();
    unsigned int const th = texture.GetHeight();
    float const widthRatio = tw ? static_cast<float>(width) / static_cast<float>(tw) : 1.0f;
    if (th) {
        float const heightRatio = static_cast<float>(height) / static_cast<float>(th);
        if (heightRatio > 1.0f) return heightRatio;
    }
    return widthRatio;
}

// The side the style gives under key: the pixel size itself (0 to 80000), or
// 0 for a size the layout resolves against the parent. False, with *side
// untouched, when the style gives none.
bool StyleSide(TWindowStyle& style, char const* key, unsigned int* side) {
    constexpr double kAbsent = -1.5;
    constexpr int kPixelLimit = 80000;
    double const value = style.GetNumber(str(key), kAbsent);
    if (value == kAbsent) return false;
    int const size = LuaBind::ToInt(value);
    *side = size >= 0 && size <= kPixelLimit ? static_cast<unsigned int>(size) : 0u;
    return true;
}

} // namespace

TWindow* TImageDynamicCreate() {
    return new TImage(true);
}

intptr_t TImage::ClassId() {
    static intptr_t const id = nbRegisterWindowClass("TImage", &TImageDynamicCreate);
    return id;
}

TImage::TImage(bool renderTargetPass) {
    AddKindFlags(kOpaque | (renderTargetPass ? kRenderTargetPass : 0u));
}

TImage::~TImage() = default;

void TImage::SizeToTexture() {
    if (!mTexture) return;
    float w = static_cast<float>(mTexture->GetWidth());
    float h = static_cast<float>(mTexture->GetHeight());
    if (mRotate) std::swap(w, h);
    SetWindowSize(static_cast<unsigned int>(w * mScale + 0.5f), static_cast<unsigned int>(h * mScale + 0.5f));
}

void TImage::SetTexture(std::shared_ptr<TTexture> texture, float scale) {
    mTexture = std::move(texture);
    mScale = scale;
    SizeToTexture();
    Invalidate();
}

void TImage::SetRotate(bool rotate) {
    if (rotate == mRotate) return;
    mRotate = rotate;
    SizeToTexture();
    Invalidate();
}

void TImage::SetAlpha(float alpha) {
    mAlpha = alpha;
    bool const opaque = alpha == 1.0f && mTexture && !mTexture->HasAlpha();
    SetFlags(opaque ? (GetFlags() | kOpaque) : (GetFlags() & ~static_cast<unsigned int>(kOpaque)));
    Invalidate();
}

void TImage::SetDrawFlags(unsigned int flags) {
    mDrawFlags = flags;
    Invalidate();
}

void TImage::Init(TWindowStyle& style) {
    str const image = style.GetString(str("image"), str());
    str const mask = style.GetString(str("mask"), str());
    float scale = static_cast<float>(style.GetNumber(str("scale"), 1.0));
    bool const alpha = style.GetBool(str("alpha"), false);
    bool const mipmap = style.GetBool(str("mipmap"), false);
    if (style.GetBool(str("hflip"), false)) mDrawFlags |= kDrawFlipH;
    if (style.GetBool(str("vflip"), false)) mDrawFlags |= kDrawFlipV;
    mRotate = style.GetBool(str("rotate"), false);

    unsigned int flags = 0;
    if (alpha) {
        SetFlags(GetFlags() & ~static_cast<unsigned int>(kOpaque));
        flags |= TTexture::kGetAlpha;
    }
    if (mipmap) flags |= TTexture::kGetMipmap;

    std::shared_ptr<TTexture> texture;
    if (image.length() && mask.length())
        texture = TTexture::GetMerged(image, mask, flags);
    else if (image.length())
        texture = TTexture::Get(image, flags);

    if (texture && scale == 1.0f && style.GetBool(str("autoscale"), false)) scale = AutoScale(*texture);
    SetTexture(texture, scale);
    // A size the style gives wins over the texture's. A size in pixels is
    // applied here, so that it holds even when the layout must wait for the
    // parent's size; a size relative to the parent (or extending backwards)
    // starts from 0 for the layout to work out, since it keeps a size the
    // window already has.
    unsigned int width = static_cast<unsigned int>(GetWindowWidth());
    unsigned int height = static_cast<unsigned int>(GetWindowHeight());
    bool const sized = StyleSide(style, "w", &width) | StyleSide(style, "h", &height);
    if (sized) SetWindowSize(width, height);
    TWindow::Init(style);
}

void TImage::Draw() {
    // Drawing goes through the engine's renderer, and only inside its frame.
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!mTexture || !renderer || !renderer->InDraw()) return;
    renderer->Begin2d();
    // The centre field holds the sprite's origin: the top-left corner.
    TDrawSpec spec(TVec2(0, 0), mAlpha, mScale, mDrawFlags | kDrawUseCenter);
    spec.mCenter = TVec2(0, 0);
    if (mRotate) {
        spec.mCenter = TVec2(0, static_cast<float>(mTexture->GetHeight()));
        spec.mMatrix.Rotate(1.5707964f);
    }
    mTexture->DrawSprite(spec);
    renderer->End2d();
}
