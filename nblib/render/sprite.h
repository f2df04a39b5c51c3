// TSprite: a node of the 2D sprite tree. A sprite may show one texture,
// places it relative to its parent with its own draw spec, and owns
// children kept in layer order. Drawing, measuring and hit testing walk the
// tree from a root, combining each node's draw spec with its parent's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nblib/base/rect.h"
#include "nblib/render/drawspec.h"

class TTexture;

class TSprite : public std::enable_shared_from_this<TSprite> {
public:
    static intptr_t ClassId() { return reinterpret_cast<intptr_t>(&TSprite::ClassId); }
    virtual char const* GetTypeName() const { return "TSprite"; }
    virtual bool IsKindOf(intptr_t id) const { return id == ClassId(); }

    // A root sprite on the layer: visible, no texture, default draw spec.
    explicit TSprite(int layer);
    virtual ~TSprite();
    TSprite(TSprite const&) = delete;
    TSprite& operator=(TSprite const&) = delete;

    // A new sprite owned by a shared pointer, showing texture when given.
    static std::shared_ptr<TSprite> Create(int layer, std::shared_ptr<TTexture> texture = nullptr);

    // Takes child from any former parent and inserts it after the children of
    // its layer and below. A child already here stays where it is; the sprite
    // itself or one of its ancestors is refused (the tree would loop).
    void AddChild(std::shared_ptr<TSprite> child);
    // False when child is not in this sprite's list.
    virtual bool RemoveChild(std::shared_ptr<TSprite> child);
    void RemoveChildren();
    // Changing the layer has the parent re-sort its children.
    void SetLayer(int layer);
    // Stable sort of the children by layer: equal layers keep their order.
    virtual void ResortSprites();
    virtual void SetTexture(std::shared_ptr<TTexture> texture);

    // depth limits the walk: 0 this sprite alone, 1 with its children,
    // negative the whole subtree. parent is the draw spec handed down.
    virtual void Draw(TDrawSpec const& parent, int depth = -1);
    // The box (right and bottom exclusive) covered by the sprite and its
    // subtree; hidden sprites count. Nothing to show gives an empty box
    // that no point can lie in.
    virtual TRect GetRect(TDrawSpec const& parent, int depth = -1);
    // Whether point hits the sprite: inside GetRect, and with a threshold of
    // 0 or more, the drawn alpha under the point reaches the threshold.
    virtual bool HitTest(TPoint const& point, TDrawSpec const& parent, int alphaThreshold, int depth = -1);

    // The same sprite as a T sharing its ownership; empty when it is not a T
    // or no shared pointer owns it.
    template <class T>
    std::shared_ptr<T> GetCast()
    {
        if (!IsKindOf(T::ClassId()))
            return nullptr;
        return std::static_pointer_cast<T>(weak_from_this().lock());
    }

    TSprite* mParent = nullptr;
    bool mVisible = true;
    int mLayer;
    std::shared_ptr<TTexture> mTexture;
    TDrawSpec mDrawSpec;
    std::vector<std::shared_ptr<TSprite>> mChildren;

protected:
    // What the sprite itself shows, drawn between its children of negative
    // layers and the others: its texture.
    virtual void DrawSelf(TDrawSpec const& local);

private:
    bool PickAlpha(TPoint const& point, TDrawSpec const& parent, int alphaThreshold, int depth);
};

// The number of live sprites, published as "current_sprite_count".
extern int gSpriteCount;
// The 4 x 4 render target of pixel hit tests; made on first use, released
// when the last sprite goes.
extern std::shared_ptr<TTexture> gPickTarget;

// A sprite's box when it has nothing to show.
constexpr TRect kEmptySpriteRect{10000000, 10000000, -10000000, -10000000};
