// GameplayToolTip: the pop-up over an inventory of the heads-up display. A
// box with the inventory's localised name as a centred title and, above it,
// one image per item of the inventory. It is laid out once per appearance,
// drawn once into a texture, and shown as one sprite that grows out of the
// inventory, stays a while and shrinks back into it.
//
// The play screen calls ShowToolTip on every frame the pointer rests on an
// inventory, HideToolTip on every frame it rests on none, Draw in its last
// drawing pass and CreateTextures when textures were lost.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "nblib/base/colour.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/vertex.h"

class GameplayInventory;
class GameplayItem;
class TAnimatedSprite;
class TAnimatedTexture;
class TLuaTable;
class TSprite;
class TTextSprite;

class GameplayToolTip {
public:
    enum State { kShown = 0, kFadingIn = 1, kFadingOut = 2, kHidden = 3 };

    // Reads the style table. Without "font" it reports "fontTable" (fatal)
    // and stops: such a tool tip never shows.
    explicit GameplayToolTip(TLuaTable* table);
    // Releases the sound and removes the animation without calling it.
    ~GameplayToolTip();
    GameplayToolTip(GameplayToolTip const&) = delete;
    GameplayToolTip& operator=(GameplayToolTip const&) = delete;

    // Every frame the pointer is over the inventory; immediately skips the
    // initial wait (the player has just clicked).
    void ShowToolTip(GameplayInventory* inventory, std::vector<GameplayItem*> items, bool immediately);
    // The same, with the items asked for only when the tip is laid out
    // (the list is read once, when the tip first shows).
    void ShowToolTipWith(GameplayInventory* inventory, std::function<std::vector<GameplayItem*>()> const& items,
                         bool immediately);
    // Every frame the pointer is over no inventory; immediately hides at once.
    void HideToolTip(bool immediately);
    // The tool tip sprite under a default draw spec, unless hidden.
    void Draw();
    // Makes the box's texture when needed and renders the box into it;
    // false (reported) when the texture or a render pass failed.
    bool CreateTextures();

    // Lays the box out for the inventory and its items and starts the show
    // animation.
    void InitializeToolTip(GameplayInventory* inventory, std::vector<GameplayItem*> items);
    // Places `breaks` line breaks ("<br>") at spaces of text so that the
    // widest line, as the sprite measures it, is as narrow as possible; among
    // equal widths the earliest candidate stays. Leaves the sprite holding
    // the last candidate tried.
    str CreateMinWidth(str const& text, unsigned int breaks, std::shared_ptr<TTextSprite> sprite);
    // Draws the box with its origin at the current target's top left.
    void RenderToTexture();

    static void CallbackShowToolTipComplete(void* context, TM_Transform* transform);
    static void CallbackHideToolTipComplete(void* context, TM_Transform* transform);

    // The text mask is a printf-style mask from data: it is kept only when
    // it holds exactly one "%s" and no conversion besides "%%"; otherwise the
    // fault is reported and "%s" is used.
    static str CheckTextMask(str const& mask);
    // The checked mask with the name in place of "%s" and "%" for "%%".
    static str ApplyTextMask(str const& mask, str const& name);

    // The layout's steps after the title text and the item images are known
    // (InitializeToolTip's steps 4 to 9).
    void Layout(str const& title, std::vector<std::shared_ptr<TAnimatedTexture>> const& images);

    bool m_retired = false;
    unsigned int m_state = kHidden;
    std::shared_ptr<TSprite> m_sprite;
    std::unique_ptr<TM_Transform2D> m_transform;
    GameplayInventory* m_inventory = nullptr;
    std::vector<std::shared_ptr<TAnimatedSprite>> m_itemSprites;
    std::shared_ptr<TTextSprite> m_title;
    std::shared_ptr<TTextSprite> m_titleShadow;
    unsigned short m_indices[6] = {0, 1, 2, 1, 2, 3};
    TTransformedLitVert m_vertices[4];
    std::shared_ptr<TSprite> m_backgroundImage;
    TColor m_itemShadowColour;
    unsigned int m_itemShadowOffsetX = 0;
    unsigned int m_itemShadowOffsetY = 0;
    unsigned int m_minimumWidth = 0;
    unsigned int m_widthPerLine = 0;
    unsigned int m_sound = 0;
    TVec2 m_position;
    str m_textMask;
    unsigned int m_timeIntro = 0;
    unsigned int m_timeOutro = 0;
    unsigned int m_timeInitialWait = 0;
    unsigned int m_timeVisible = 0;
    unsigned int m_timer = 0;
    unsigned int m_itemGap = 0;
    unsigned int m_borderWidth = 0;
    unsigned int m_borderHeight = 0;

    // The last layout: the box size, clamped to what a render target may be,
    // and the scale the box is shown at.
    unsigned int m_boxWidth = 0;
    unsigned int m_boxHeight = 0;
    float m_scale = 1.0f;

private:
    // Where the current inventory sits (its home position); (0, 0) without one.
    TVec2 InventoryHome() const;
    // One render pass into the sprite's texture; false when the target
    // could not be opened.
    bool RenderPass(int mode, bool fillBlack);
};
