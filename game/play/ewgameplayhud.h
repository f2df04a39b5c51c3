// EWGameplayHud: the heads-up display the play screen uses, built for the
// window type "GameplayHud". Over the base's bar, progress bar, hint
// background and buttons it carries the hint meter and the journal button,
// three particle systems the play screen lights to show where a hint points,
// and the flights of a completed inventory to a hover point and into the
// journal button. Its saved record is the meter's level byte followed by the
// base's two bytes.
//
// The meter and the inventories live in screen coordinates, drawn under the
// base's inventory spec; the journal button and the particles are drawn
// with clipping and viewport lifted, so they may leave the display's window.
#pragma once

#include <memory>
#include <vector>

#include "framework/adventure/gameplayhud.h"
#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/render/luaparticlesystem.h"

class GameplayHint;
class GameplayJournalHud;

TWindow* EWGameplayHudDynamicCreate();

class EWGameplayHud : public GameplayHud {
public:
    // The inventory whose arrival in the journal unlocks the journal button.
    static constexpr char const* kJournalInventory = "inventory_grampsjournal";

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "EWGameplayHud"; }
    bool IsKindOf(intptr_t id) const override
    {
        return id == ClassId() || id == GameplayHud::ClassId() || id == TWindow::ClassId();
    }

    EWGameplayHud();
    // The particle systems go first (third to first), then the meter, the
    // button and the pulse transform, before the base.
    ~EWGameplayHud() override;

    // The base, then the pulse keys, the meter from "hint" (charged at once)
    // and the journal button from "journal" (active when the profile says
    // the journal was found). A missing table is fatal.
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    // Unless paused: the particles advance by the frame's time, the meter and
    // the button follow the mouse while the display is enabled and (0, 0)
    // while it is not. Then the base's step, whose result it returns.
    bool OnTaskAnimate() override;
    void Pause() override;
    void Resume() override;
    void GetSaveData(std::vector<unsigned char>& data) override;
    void SetSaveData(unsigned char const* data) override;
    unsigned int GetSaveDataSize() const override { return 3; }

    // The point in the meter's bounds: left and top edges in, right and
    // bottom out.
    bool IsOverHint(TPoint const& point);
    using GameplayHud::IsOverHint;
    // The button's hit test in screen coordinates; false while inactive.
    bool IsOverJournal(TPoint const& point);

    void StartJournalAnimation();
    void ReturnJournalAnimation();
    // Remembers the inventory, sends it to hover at the point and takes it
    // off the bar.
    void SendInventoryToHover(GameplayInventory* inventory, TVec2 const& point);
    // Sends the inventory into the journal button; `done` is called on
    // arrival. A null inventory is reported and nothing flies.
    void SendInventoryToJournal(GameplayInventory* inventory, Callback* done);
    // The flight has arrived: the journal inventory unlocks the button and
    // the profile's journal flag; the inventory is deactivated and leaves
    // the bar. Nothing without an inventory in flight.
    void InventoryToJournalComplete(TM_Transform* transform);

    // The meter's hook when it becomes full: nothing to do here.
    static void CallbackHintBackgroundPulse(void* context, TM_Transform* transform);

    TM_Transform2D m_pulseTransform{m_hintSpec};
    GameplayInventory* m_hoverInventory = nullptr;        // not owned
    GameplayInventory* m_journalInventory = nullptr;      // not owned
    std::shared_ptr<GameplayJournalHud> m_journal;
    std::shared_ptr<GameplayHint> m_hint;
    unsigned int m_hintBackgroundTimePulse = 0;
    float m_hintBackgroundAlphaPulse = 0.0f;
    Callback m_pulseCallback;
    // Each with the default 2D renderer of its own.
    TLuaParticleSystem m_hintToDestinationParticles;
    TLuaParticleSystem m_destinationParticles;
    TLuaParticleSystem m_smallDestinationParticles;

private:
    // The three systems, in member order.
    TLuaParticleSystem* Particles(int i);
};
