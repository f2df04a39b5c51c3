// TImage: the bitmap window. It draws one texture at its top-left corner,
// scaled, mirrored or turned a quarter turn, with an opacity; its size
// follows the texture. Scripts create it as the window type "Bitmap".
#pragma once

#include <memory>

#include "nblib/window/window.h"

class TTexture;

TWindow* TImageDynamicCreate();

class TImage : public TWindow {
public:
    // renderTargetPass sets window flag 0x04; every image starts opaque.
    explicit TImage(bool renderTargetPass = false);
    ~TImage() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TImage"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    void Init(TWindowStyle& style) override;
    void Draw() override;

    // With a texture, the window takes the texture's scaled size (turned
    // when rotated); an empty texture leaves the size alone.
    void SetTexture(std::shared_ptr<TTexture> texture, float scale);
    std::shared_ptr<TTexture> const& GetTexture() const { return mTexture; }
    void SetRotate(bool rotate);
    // Opaque exactly at alpha 1 over a texture without an alpha channel.
    void SetAlpha(float alpha);
    void SetDrawFlags(unsigned int flags);

    float GetScale() const { return mScale; }
    float GetAlpha() const { return mAlpha; }
    unsigned int GetDrawFlags() const { return mDrawFlags; }
    bool GetRotate() const { return mRotate; }

private:
    void SizeToTexture();

    std::shared_ptr<TTexture> mTexture;
    float mScale = 1.0f;
    float mAlpha = 1.0f;
    unsigned int mDrawFlags = 0;
    bool mRotate = false;
};
