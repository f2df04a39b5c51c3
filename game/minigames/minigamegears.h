// MinigameGears: the piece-and-slot puzzle with gears. What a place takes is
// decided by two script tables rather than by the slots' own lists:
// "slotallows" names the gears each place may hold, and "pieceallows", for a
// gear going into a place, the gears the inner places may then hold. Two
// bars and an overlay lie over the placed gears (under the loose ones). At
// the finale the gears turn one turn, alternately one way and the other,
// the bars slide by the given travel (the left one by it, the right one by
// its opposite) and the turning sound plays. Everything else is
// MinigameJigsaw's; completion stays the slots' own correct sets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/motion/transform.h"
#include "game/minigames/minigamejigsaw.h"

class SoundEffect;
class TLuaTable;
class TSprite;

TWindow* MinigameGearsDynamicCreate();

class MinigameGears : public MinigameJigsaw {
public:
    static intptr_t ClassId();

    MinigameGears();
    ~MinigameGears() override;

    char const* GetTypeName() const override { return "MinigameGears"; }
    // Never Minigame's id: the play screen finds minigames by dynamic_cast.
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameJigsaw::IsKindOf(id); }

    // MinigameJigsaw's, then the allow tables, bars, overlay and sound; the
    // first missing table is reported fatally and breaks the window.
    void PostChildrenInit(TWindowStyle& style) override;
    // Slots and placed gears, then the bars and the overlay, then the loose
    // and carried gears.
    void Draw() override;
    bool OnTaskAnimate() override;
    void Pause() override;
    void Resume() override;
    // Gears turn, bars slide (after the skip delay when skipped), then
    // MinigameJigsaw's finale and the turning sound.
    void StartFinale(bool skipped) override;
    // The allow tables decide which slot takes the dropped gear.
    void TileClick(TPoint const& point) override;

    // Whether the empty slot number `s` may take piece number `p` under the
    // allow tables, with the other slots as they stand.
    bool Allows(int p, std::size_t s) const;
    // The finale motions' delay and duration for a finale of `length` ms:
    // after a skip they wait the skip delay (never past the finale's end)
    // and still end with the finale.
    static void FinaleTiming(unsigned int length, unsigned int skipDelay, bool skipped, unsigned int* delay,
                             unsigned int* duration);

    std::shared_ptr<TSprite> m_leftBarSprite;
    TM_Transform2D m_leftBarTransform;
    std::shared_ptr<TSprite> m_rightBarSprite;
    TM_Transform2D m_rightBarTransform;
    std::shared_ptr<TSprite> m_overlaySprite;
    std::shared_ptr<SoundEffect> m_soundGearsTurning;
    // One list per slot, in slot order.
    std::vector<std::vector<int>> m_slotAllows;
    std::shared_ptr<TLuaTable> m_pieceAllows;
    TVec2 m_barFinalMove;
    unsigned int m_skipDelayTime = 0;
};
