// TAnimatedTexture: a texture whose image is a sheet of frames described by
// an animation file (".anm" or XML, see animfile.h). One frame is current at
// a time; drawing draws that frame's rectangle of the sheet, centred on its
// registration point, with its own transform and opacity.
//
// Animated textures are assets, shared by the key "name:image:mask". The
// current frame is shared by every holder of the same asset, so users set it
// right before they draw or measure.
#pragma once

#include <memory>

#include "nblib/base/rect.h"
#include "nblib/render/animfile.h"
#include "nblib/render/texture.h"

class TAnimatedTexture : public TTexture {
public:
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TAnimatedTexture::ClassId); }
    char const* GetTypeName() const override { return "TAnimatedTexture"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TTexture::IsKindOf(id); }

    ~TAnimatedTexture() override;

    // The animation registered under GetHandle(name, image, mask), or a new
    // one read from name (name, name.xml or name.anm) and its sheet. A
    // non-empty image or mask replaces the one the description names. Empty
    // on failure; a later call tries again.
    static std::shared_ptr<TAnimatedTexture> Get(str name, str image, str mask);
    // name + ":" + image + ":" + mask.
    static str GetHandle(str name, str image, str mask);
    // Lets asset maps load ".xml" and ".anm" names through Get.
    static void RegisterLoader();

    int GetNumFrames() const { return mAnim->mFrameCount; }
    // -1 (nothing drawn) up to the frame count - 1; other values are ignored.
    void SetCurrentFrame(int frame);
    int GetCurrentFrame() const { return mAnim->mCurrentFrame; }

    // The frame's rectangle on the sheet; all zero for a bad index.
    TRect GetFrameRect(int frame) const;
    // The frame's rectangle around its registration point; all zero for a
    // bad index.
    TRect GetBoundingBox(int frame) const;
    // The frame's registration point; (0, 0) for a bad index.
    TPoint GetRegistrationPoint(int frame) const;
    // The animation's own registration point.
    TPoint GetRegistrationPoint() const { return TPoint{mAnim->mRegX, mAnim->mRegY}; }
    // The frame record, or null for a bad index.
    TAnimFrame const* GetFrame(int frame) const;
    TAnimationDesc const& GetDescription() const { return *mAnim; }
    str GetScript() const { return mAnim->mScript; }

    // The current frame's size; 0 when no frame is current.
    unsigned int GetWidth() const override;
    unsigned int GetHeight() const override;

    using TTexture::DrawSprite;
    // Draws the current frame: centred on its registration point (mirrored
    // by the flips) unless the TDrawSpec gives a centre, frame transform first,
    // source rectangle within the frame, alpha times the frame's.
    void DrawSprite(TDrawSpec const& spec) override;
    void Restore() override { TTexture::Restore(); }
    void CopyPixels(int x, int y, TRect const* source, std::shared_ptr<TTexture> target) override
    {
        TTexture::CopyPixels(x, y, source, target);
    }

private:
    struct TRecord : TAnimationDesc {
        str mAssetName;
        str mFolder;
        int mCurrentFrame = 0;
    };

    explicit TAnimatedTexture(str name);
    bool ParseAnimation(str image, str mask);
    bool LoadTextures();
    TAnimFrame const* Current() const { return GetFrame(mAnim->mCurrentFrame); }

    std::unique_ptr<TRecord> mAnim;
};
