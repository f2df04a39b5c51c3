/*
 * Gives each TAnimatedSprite its own frame number over a texture that other sprites may share,
 * plus a record of frame-animation tasks. Draw, HitTest and GetRect first push the sprite's frame
 * into the texture through SelectFrame, because the texture holds one current frame for all its
 * users. Reset hands running tasks back from the platform as paused ones. The record's destructor
 * deletes those paused tasks.
 */
#include "nblib/render/animsprite.h"

#include "nblib/platform/platform.h"
#include "nblib/render/animtexture.h"
#include "nblib/script/task.h"

TAnimatedSpriteData::~TAnimatedSpriteData()
{
    // Reset may have just moved running tasks into the paused slots; the loop after it frees them.
    Reset();
    // What Reset kept paused has no other owner once the record goes.
    for (TAnimTask*& task : mPausedTasks) {
        delete task;
        task = nullptr;
    }
}

void TAnimatedSpriteData::Reset()
{
    for (TAnimTask*& task : mPausedTasks) {
        delete task;
        task = nullptr;
    }
    TPlatform* platform = TPlatform::GetInstance();
    for (int i = 0; i < 2; ++i) {
        TAnimTask* task = mTasks[i];
        // A running task is kept, paused, only when OrphanTask succeeds. Otherwise its slot is
        // just cleared and the task is left to the platform.
        if (task && platform && platform->OrphanTask(task)) {
            task->Pause();
            mPausedTasks[i] = task;
        }
        mTasks[i] = nullptr;
    }
    mFactor = 1.0f;
}

TAnimatedSprite::TAnimatedSprite(int layer) : TSprite(layer), mAnimData(new TAnimatedSpriteData) {}

TAnimatedSprite::~TAnimatedSprite()
{
    mAnimData->Reset();
}

std::shared_ptr<TAnimatedSprite> TAnimatedSprite::Create(int layer)
{
    return std::shared_ptr<TAnimatedSprite>(new TAnimatedSprite(layer));
}

void TAnimatedSprite::SetTexture(std::shared_ptr<TTexture> texture)
{
    TSprite::SetTexture(texture);
    mAnimData->mTexture = texture ? texture->GetCast<TAnimatedTexture>() : nullptr;
}

void TAnimatedSprite::SetCurrentFrame(int frame)
{
    // -1 is accepted and stored; the texture treats it as no frame drawn.
    if (frame < -1)
        return;
    mAnimData->mCurrentFrame = frame;
    // The sprite stores any value from -1 up, but the texture is told only about numbers below its
    // count. With 4 frames, 5 is stored here while the texture keeps its old frame.
    if (mAnimData->mTexture && frame < mAnimData->mTexture->GetNumFrames())
        mAnimData->mTexture->SetCurrentFrame(frame);
}

int TAnimatedSprite::GetNumFrames() const
{
    return mAnimData->mTexture ? mAnimData->mTexture->GetNumFrames() : 1;
}

void TAnimatedSprite::SelectFrame()
{
    if (mAnimData->mTexture)
        mAnimData->mTexture->SetCurrentFrame(mAnimData->mCurrentFrame);
}

void TAnimatedSprite::Draw(TDrawSpec const& parent, int depth)
{
    SelectFrame();
    TSprite::Draw(parent, depth);
}

bool TAnimatedSprite::HitTest(TPoint const& point, TDrawSpec const& parent, int alphaThreshold, int depth)
{
    SelectFrame();
    return TSprite::HitTest(point, parent, alphaThreshold, depth);
}

TRect TAnimatedSprite::GetRect(TDrawSpec const& parent, int depth)
{
    SelectFrame();
    TAnimatedTexture* texture = mAnimData->mTexture.get();
    TAnimFrame const* frame = texture ? texture->GetFrame(mAnimData->mCurrentFrame) : nullptr;
    if (!frame)
        return TSprite::GetRect(parent, depth);

    // The frame transform goes between the sprite's own matrix and its
    // parent's; only the sprite's own flips mirror the registration point.
    TDrawSpec p = parent;
    if (frame->HasTransform())
        p.mMatrix = frame->Transform() * p.mMatrix;
    // The registration point becomes the centre only when the sprite has no centre of its own. The
    // flag is set just for this measurement and cleared afterwards, so the sprite's settings are
    // unchanged once it returns.
    bool setCenter = !(mDrawSpec.mFlags & kDrawUseCenter);
    if (setCenter) {
        mDrawSpec.mFlags |= kDrawUseCenter;
        TPoint reg = texture->GetRegistrationPoint(mAnimData->mCurrentFrame);
        mDrawSpec.mCenter = TVec2(static_cast<float>(reg.x), static_cast<float>(reg.y));
        if (mDrawSpec.mFlags & kDrawFlipH)
            mDrawSpec.mCenter.x = static_cast<float>(texture->GetWidth()) - mDrawSpec.mCenter.x;
        if (mDrawSpec.mFlags & kDrawFlipV)
            mDrawSpec.mCenter.y = static_cast<float>(texture->GetHeight()) - mDrawSpec.mCenter.y;
    }
    TRect result = TSprite::GetRect(p, depth);
    if (setCenter)
        mDrawSpec.mFlags &= ~static_cast<unsigned int>(kDrawUseCenter);
    return result;
}
