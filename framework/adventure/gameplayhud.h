// GameplayHud: the window at the bottom of the play screen. A background and
// a foreground image, the level's progress bar, a hint background, the
// inventory bar (the inventories in play, laid out between two scroll
// buttons) and a pause button. It decides which inventories fit the bar,
// scrolls it, slides the inventories out and in when the play screen
// switches to the hint-selection layout and back, counts the level's found
// items and keeps a two-byte save record.
//
// The images are placed in the window's own coordinates; the inventories in
// the coordinates of the window's parent (the screen), drawn under a spec
// translated by minus the window's left and top. The three buttons are
// ordinary QFButton children whose presses the window description's scripts
// handle; the HUD handles no messages of its own.
#pragma once

#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/colour.h"
#include "nblib/base/rect.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/window/window.h"

class GameplayInventory;
class GameplayItem;
class QFButton;
class TSprite;
class TTexture;
class TWindowStyle;

TWindow* GameplayHudDynamicCreate();

class GameplayHud : public TWindow {
public:
    // What OnTaskAnimate reveals next.
    enum Reveal { kRevealNone = 0, kRevealHintable = 1, kRevealNormal = 2 };

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "GameplayHud"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    GameplayHud();
    ~GameplayHud() override;

    // Reads the style (a missing "background", "foreground", "progressbar"
    // or "inventorybounds" table is fatal) and finds the three buttons.
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    // Runs a pending reveal and updates the bar's inventories; nothing while
    // paused. False.
    bool OnTaskAnimate() override;

    virtual void Pause();
    virtual void Resume();
    // Enables or disables the bar: the scroll buttons follow.
    virtual void EnableHud(bool enabled);
    // Total item parts and parts found, the low 8 bits of each.
    virtual void GetSaveData(std::vector<unsigned char>& data);
    virtual void SetSaveData(unsigned char const* data);
    virtual bool IsOverHint(TPoint const& point, bool);
    virtual void ClickHint(TPoint const& point);
    virtual void RemoveClickedHint();
    virtual TPoint GetClickedHintPosition();
    virtual unsigned int GetSaveDataSize() const { return 2; }
    virtual void FadeInHintBackground();
    virtual void FadeOutHintBackground();

    // The foreground or the background under the point (screen
    // coordinates), alpha 127 or more.
    bool HitTest(TPoint const& point);
    // The whole progress bar image, widened by the collision extension.
    bool IsOverProgressBar(TPoint const& point);
    // The scroll buttons, with the given animate flag; the HUD-enabled flag
    // stays.
    void EnableInventory(bool enable, bool animate);
    void EnablePause(bool enable);

    // The first visible inventory hit; null when none.
    GameplayInventory* GetInventoryAtPoint(TPoint const& point);
    bool HasInventory(str const& name);
    // Names of the bar's inventories whose parts are all found, in bar order.
    std::vector<str> GetCompletedInventory();

    // Parts found; the progress bar shows that share of its image.
    void SetNumberOfItemPartsFound(unsigned int found);
    // A found item has arrived: one more part found, and its inventory shows
    // the item's parts.
    void ActivateInventoryPart(GameplayItem* item);

    // Chooses the visible run: a positive shift scrolls towards the start, a
    // negative one towards the end, 0 re-checks.
    void UpdateInventoryPositions(int shift);
    // Chooses the run, parks the others beside the bar and spreads the
    // visible ones evenly; animated, the last visible carries the callback.
    void UpdateAndShiftInventory(bool animated, int shift, Callback* callback);
    // Scrolls until the inventory is visible (to the end when it is not in
    // the bar).
    void ShowInventory(GameplayInventory* inventory);
    void RemoveInventory(GameplayInventory* inventory);
    // Moves the waiting inventories into the bar and scrolls to its end.
    // False when none waits.
    bool ProcessNewInventory(bool animated, Callback* callback);

    // The hint-selection layout: the bar slides out to the left; the
    // hintable inventories slide in once it has gone.
    void ShowHintableInventory(std::vector<GameplayInventory*> hintable, Callback* callback);
    // Back: the hintable inventories slide out to the right, the bar comes
    // back from the left.
    void ShowNormalInventory(Callback* callback);
    void RevealHintableInventory();
    void RevealNormalInventory();

    static void CallbackHideNormalInventoryComplete(void* context, TM_Transform* transform);
    static void CallbackHideHintableInventoryComplete(void* context, TM_Transform* transform);

    bool m_hudEnabled = true;
    bool m_paused = false;
    bool m_startReached = false;
    bool m_endReached = false;
    int m_pendingReveal = kRevealNone;
    std::vector<GameplayInventory*> m_inventories;
    size_t m_firstVisible = 0;
    size_t m_lastVisible = 0;
    std::vector<GameplayInventory*> m_newInventories;
    std::vector<GameplayInventory*> m_savedNormal;
    std::vector<GameplayInventory*> m_hintable;
    std::shared_ptr<TSprite> m_background;
    std::shared_ptr<TSprite> m_foreground;
    std::shared_ptr<TSprite> m_progressBar;
    std::shared_ptr<TTexture> m_hintBackground;
    TDrawSpec m_hintSpec;
    std::unique_ptr<TM_Transform2D> m_hintTransform;
    TColor m_hintColour{0, 0, 0, 1};
    TDrawSpec m_inventorySpec;
    unsigned int m_minGap = 0;
    unsigned int m_vertPlacement = 0;
    unsigned int m_hideDelay = 0;
    unsigned int m_minWidth = 0;
    unsigned int m_hintFadeTime = 0;
    unsigned int m_progressExtension = 0;
    unsigned int m_totalItemParts = 0;
    unsigned int m_partsFound = 0;
    QFButton* m_leftButton = nullptr;
    QFButton* m_rightButton = nullptr;
    QFButton* m_pauseButton = nullptr;
    TRect m_bounds;
    Callback* m_storedCallback = nullptr;
    Callback m_hideNormalComplete;
    Callback m_hideHintableComplete;

private:
    // An inventory's width: its image's frame width.
    static unsigned int Width(GameplayInventory const* inventory);
    unsigned int BarWidth() const;
    int LeftPark(GameplayInventory const* inventory) const;
    int RightPark(GameplayInventory const* inventory) const;
    // The x of each visible inventory's slot, first to last.
    std::vector<int> SlotPositions() const;
    // Places (or, animated, moves) the inventories before the run to the
    // left park and those after it to the right park.
    void ParkOutsideRun(bool animated);
    // The reveals: the run parked outside and slid in from one side, the
    // n-th after n hide delays; the last visible one carries the stored
    // callback, which is then forgotten.
    void SlideRunIn(bool fromRight);
    // The scroll buttons' state after the run changed.
    void UpdateScrollButtons(bool animate);
    // The index of the inventory in the bar; the bar's size when absent.
    size_t PlaceOf(GameplayInventory const* inventory) const;
};
