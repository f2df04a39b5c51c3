// EWGameplayInventory: the game's inventory slot. A completed inventory
// leaves the display's bar and flies into the journal button, where it
// becomes a journal entry. When its event shows a dialog, it first flies to a
// hover position and bobs there, trailing particles, until the dialog goes
// away. It also carries the journal entry text and the goal text that the
// play screen and the journal book read.
#pragma once

#include "framework/adventure/gameplayinventory.h"

class TLuaParticleSystem;

class EWGameplayInventory : public GameplayInventory {
public:
    // The inventory's own table and the location's "inventoryinfo".
    EWGameplayInventory(TLuaTable* inventory, TLuaTable* inventoryInfo);
    ~EWGameplayInventory() override;

    // Flies to just above the target and bobs about it, with the trail.
    void SendToHover(TVec2 const& target);
    // Flies into the journal at the target, turning and shrinking; the
    // callback is called once on arrival. The trail stops emitting.
    void SendToJournal(TVec2 const& target, Callback* callback);
    // Makes and starts the trail, once.
    void StartParticleJournalSystem();
    // Starts the endless bob.
    void ToHoverComplete(TM_Transform* transform);

    void Update(unsigned int elapsed) override;
    void Draw(TDrawSpec const& spec) override;

    static void CallbackToHoverComplete(void* context, TM_Transform* transform);
    static void CallbackToJournalComplete(void* context, TM_Transform* transform);

    str m_journalEntry;     // the text, when the table names one
    str m_goalText;
    str m_particleJournal;  // the trail's particle script
    TLuaParticleSystem* m_trail = nullptr;
    unsigned int m_timeToJournal = 0;
    float m_scaleToJournal = 0;
    unsigned int m_timeHover = 0;
    unsigned int m_timeToHoverPosition = 0;
    float m_distanceHover = 0;
};
