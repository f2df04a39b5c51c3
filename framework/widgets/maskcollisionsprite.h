// MaskCollisionSprite: a sprite that knows which of its texels are solid
// and tells whether it overlaps another such sprite texel by texel, however
// each is placed, turned or scaled. It can also make a highlight texture: a
// soft glow of one colour around the outline of an animation frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nblib/base/colour.h"
#include "nblib/render/sprite.h"

class TAnimatedTexture;
class TTexture;

class MaskCollisionSprite : public TSprite {
public:
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&MaskCollisionSprite::ClassId); }
    char const* GetTypeName() const override { return "MaskCollisionSprite"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TSprite::IsKindOf(id); }

    // On layer 0, without masks.
    MaskCollisionSprite();
    ~MaskCollisionSprite() override;

    // Shows the texture and makes the source mask from it: a texel is solid
    // when its 32-bit value is not 0.
    bool CreateCollisionMask(std::shared_ptr<TTexture> texture);
    // The same, then the highlight of one frame of the animation, handed
    // back through highlight.
    bool CreateCollisionMaskAndHilite(std::shared_ptr<TTexture>& highlight, std::shared_ptr<TTexture> texture,
                                      std::shared_ptr<TAnimatedTexture> animation, int frame, TColor32 const& colour);
    // Brings the current mask in line with the way the sprite is drawn
    // under parent; rebuilt only when the angle or the scale changed.
    void SetCurrentCollisionMask(TDrawSpec const& parent);
    // Whether a solid texel of each lies on the same screen pixel.
    bool Collide(std::shared_ptr<MaskCollisionSprite> other, TDrawSpec const& ownParent,
                 TDrawSpec const& otherParent);
    // Removes the texture and both masks; the highlight stays.
    void Clear();

    bool HasMask() const { return m_hasMask; }
    unsigned int GetCurrentWidth() const { return m_currentWidth; }
    unsigned int GetCurrentHeight() const { return m_currentHeight; }
    // The current mask's byte at column x, row y; 0 outside it.
    unsigned char CurrentAt(unsigned int x, unsigned int y) const;
    bool CurrentIsSource() const { return m_currentIsSource; }
    // How many times a turned or scaled mask was built.
    unsigned int GetRebuildCount() const { return m_rebuilds; }
    std::shared_ptr<TTexture> const& GetHighlight() const { return m_highlight; }

private:
    std::vector<unsigned char> const& Current() const { return m_currentIsSource ? m_sourceMask : m_ownMask; }
    void FreeMasks();

    std::vector<unsigned char> m_sourceMask;
    // The current mask when it is not the source mask itself.
    std::vector<unsigned char> m_ownMask;
    bool m_currentIsSource = true;
    bool m_hasMask = false;
    unsigned int m_sourceHeight = 0, m_sourceWidth = 0;
    unsigned int m_currentHeight = 0, m_currentWidth = 0;
    float m_currentScale = 1.0f;
    float m_currentAngle = 0.0f;
    unsigned int m_rebuilds = 0;
    std::shared_ptr<TTexture> m_highlight;
};
