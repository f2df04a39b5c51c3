// TAnimatedSprite: a sprite that shows one frame of an animated texture.
// Several sprites may share one texture and show different frames: each
// keeps its own frame number and makes it the texture's current frame right
// before it draws, hit-tests or measures itself. With any other texture, or
// none, it behaves as a plain sprite.
#pragma once

#include <memory>

#include "nblib/base/str.h"
#include "nblib/render/sprite.h"

class TAnimatedTexture;
class TAnimTask;

// The per-sprite animation record: the frame shown, the animated texture,
// and the slots of frame-animation tasks (running and paused) with their
// name and speed factor.
struct TAnimatedSpriteData {
    int mCurrentFrame = 0;
    std::shared_ptr<TAnimatedTexture> mTexture;
    TAnimTask* mTasks[2] = {nullptr, nullptr};
    TAnimTask* mPausedTasks[2] = {nullptr, nullptr};
    str mName;
    float mFactor = 1.0f;

    TAnimatedSpriteData() = default;
    ~TAnimatedSpriteData();
    TAnimatedSpriteData(TAnimatedSpriteData const&) = delete;
    TAnimatedSpriteData& operator=(TAnimatedSpriteData const&) = delete;

    // Deletes the paused tasks; takes each running task off the platform's
    // task list and, when it was there, pauses it and keeps it as the paused
    // one; empties the running slots and sets the factor back to 1.
    void Reset();
};

class TAnimatedSprite : public TSprite {
public:
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TAnimatedSprite::ClassId); }
    char const* GetTypeName() const override { return "TAnimatedSprite"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TSprite::IsKindOf(id); }

    // A sprite on the layer owned by a new shared pointer, at frame 0, with
    // no texture.
    static std::shared_ptr<TAnimatedSprite> Create(int layer);
    ~TAnimatedSprite() override;

    // Any texture; an animated one also becomes the sprite's animated
    // texture. The frame number stays and the texture's frame is not touched.
    void SetTexture(std::shared_ptr<TTexture> texture) override;
    // Values below -1 are ignored; others are stored, and passed on to the
    // texture when they are below its frame count.
    void SetCurrentFrame(int frame);
    int GetCurrentFrame() const { return mAnimData->mCurrentFrame; }
    // The animated texture's frame count; 1 without one.
    int GetNumFrames() const;
    std::shared_ptr<TAnimatedTexture> GetAnimatedTexture() const { return mAnimData->mTexture; }

    void Draw(TDrawSpec const& parent, int depth = -1) override;
    // The box of the sprite's frame, centred on its registration point and
    // with its frame transform, and of its subtree. A frame number the
    // texture does not have (-1, or past the count) is measured as a plain
    // sprite's centred quad.
    TRect GetRect(TDrawSpec const& parent, int depth = -1) override;
    bool HitTest(TPoint const& point, TDrawSpec const& parent, int alphaThreshold, int depth = -1) override;

protected:
    explicit TAnimatedSprite(int layer);

private:
    // Makes the sprite's frame the texture's current one (the texture
    // ignores numbers it does not have).
    void SelectFrame();

    std::unique_ptr<TAnimatedSpriteData> mAnimData;
};
