/*
 * Extends the base play-screen HUD with a hint meter, a journal button and three particle systems,
 * and flies finished inventories to a hover point or into the journal. PostChildrenInit builds the
 * meter and the button from the style. Draw, OnTaskAnimate, Pause and Resume pass each frame,
 * pause and resume on to them after the base. The saved record puts the meter's byte in front of
 * the base's bytes. SendInventoryToJournal records the inventory in flight, and
 * InventoryToJournalComplete finishes it when the flight ends, so the two must run in that order.
 */
#include "game/play/ewgameplayhud.h"

#include "framework/adventure/gameplayinventory.h"
#include "framework/core/logerror.h"
#include "framework/screens/screenutils.h"
#include "game/play/ewgameplayinventory.h"
#include "framework/core/settings.h"
#include "framework/motion/transformsets.h"
#include "game/play/gameplayhint.h"
#include "game/play/gameplayjournalhud.h"
#include "game/play/hudmotion.h"
#include "game/playerdata.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luabind.h"
#include "nblib/script/luaobject.h"
#include "nblib/window/windowstyle.h"
#include "framework/core/descriptionkeys.h"

// The factory that ClassId registers, so the window manager can build this HUD by its type name.
TWindow* EWGameplayHudDynamicCreate() { return new EWGameplayHud(); }

intptr_t EWGameplayHud::ClassId()
{
    // A function-local static, so the class is registered once on the first call and every later
    // call returns the same id.
    static intptr_t const id = nbRegisterWindowClass("EWGameplayHud", &EWGameplayHudDynamicCreate);
    return id;
}

// The meter keeps a pointer to this callback, which lives inside the HUD, so it stays valid only
// as long as the HUD does.
EWGameplayHud::EWGameplayHud() : m_pulseCallback{this, &EWGameplayHud::CallbackHintBackgroundPulse} {}

EWGameplayHud::~EWGameplayHud() = default;

TLuaParticleSystem* EWGameplayHud::Particles(int i)
{
    // The index must be 0 to 2 and is not checked: 0 is the hint-to-destination system, 1 the
    // destination system and 2 the small destination system.
    TLuaParticleSystem* const systems[] = {&m_hintToDestinationParticles, &m_destinationParticles,
                                           &m_smallDestinationParticles};
    return systems[i];
}

void EWGameplayHud::PostChildrenInit(TWindowStyle& style)
{
    GameplayHud::PostChildrenInit(style);
    // A missing key leaves the value at 0.
    m_hintBackgroundTimePulse = LuaBind::ToUnsigned(style.GetNumber(str("hintbackgroundtimepulse"), 0));
    m_hintBackgroundAlphaPulse = static_cast<float>(style.GetNumber(str("hintbackgroundalphapulse"), 0.0));

    TLuaTable* hint = style.GetTable(str("hint"));
    if (!hint) {
        // Returning here also skips the journal, so both the meter and the button stay null; every
        // other method checks each pointer before using it.
        LogError("Cannot find hint table for EWGameplayHud!", str(__FILE__), __LINE__, true);
        return;
    }
    m_hint = std::make_shared<GameplayHint>(hint);
    // The meter starts full, and from then on its charged hook is the HUD's pulse callback.
    m_hint->Charge(true);
    m_hint->m_chargedCallback = &m_pulseCallback;
    // The table is released once the meter is built from it, and the journal table is handled the
    // same way.
    delete hint;

    TLuaTable* journal = style.GetTable(str("journal"));
    if (!journal) {
        LogError("Cannot find journal table for EWGameplayHud!", str(__FILE__), __LINE__, true);
        return;
    }
    m_journal = std::make_shared<GameplayJournalHud>(journal);
    // The button is activated here only when the profile has already unlocked the journal;
    // otherwise InventoryToJournalComplete activates it later.
    if (PlayerData::m_instance && PlayerData::m_instance->m_journalUnlocked)
        m_journal->Activate(false);
    delete journal;
}

void EWGameplayHud::Draw()
{
    TRenderer* renderer = TRenderer::GetInstance();
    // 2D mode is begun only if it was not already on, and `entered` makes sure End2d closes only
    // what this call opened.
    bool const entered = !renderer->In2d() && renderer->Begin2d();
    GameplayHud::Draw();
    if (m_hint)
        m_hint->Draw(m_inventorySpec);

    {
        // The button and the particles may lie anywhere on the screen.
        nbScreenWideDrawing const wide(*renderer);
        TDrawSpec const screen;
        if (m_journal)
            m_journal->Draw(screen);
        for (int i = 0; i < 3; ++i)
            Particles(i)->Draw(TVec3(0, 0, 0));
    }

    if (entered)
        renderer->End2d();
}

bool EWGameplayHud::OnTaskAnimate()
{
    if (!m_paused) {
        // The same frame time goes to all three systems, and none of them advances while the HUD
        // is paused.
        int const elapsed = nbFrameDelta();
        for (int i = 0; i < 3; ++i)
            Particles(i)->Update(elapsed);
        TPoint mouse{0, 0};
        Settings* settings = Settings::m_instance;
        // While the HUD is disabled, during the journal animation for example, the meter and the
        // button are told the mouse is at (0, 0).
        if (m_hudEnabled && settings)
            mouse = settings->m_mousePosition;
        if (m_hint)
            m_hint->Update(mouse);
        if (m_journal)
            m_journal->Update(mouse);
    }
    return GameplayHud::OnTaskAnimate();
}

void EWGameplayHud::Pause()
{
    GameplayHud::Pause();
    if (m_hint)
        m_hint->Pause();
    if (m_journal)
        m_journal->Pause();
    nbPauseTransform(true, &m_pulseTransform);
}

void EWGameplayHud::Resume()
{
    GameplayHud::Resume();
    if (m_hint)
        m_hint->Resume();
    if (m_journal)
        m_journal->Resume();
    nbPauseTransform(false, &m_pulseTransform);
}

void EWGameplayHud::GetSaveData(std::vector<unsigned char>& data)
{
    if (m_hint)
        m_hint->GetSaveData(data);
    else
        data.push_back(0);  // the record keeps its size without a meter
    GameplayHud::GetSaveData(data);
}

void EWGameplayHud::SetSaveData(unsigned char const* data)
{
    if (m_hint)
        m_hint->SetSaveData(data);
    // With no meter the first byte is skipped, not read. For a 3-byte record, byte 0 belongs to
    // the meter and the base reads bytes 1 and 2.
    GameplayHud::SetSaveData(data + 1);
}

bool EWGameplayHud::IsOverHint(TPoint const& point)
{
    return m_hint && m_hint->IsOver(point);
}

bool EWGameplayHud::IsOverJournal(TPoint const& point)
{
    return m_journal && m_journal->HitTest(point, TDrawSpec());
}

void EWGameplayHud::StartJournalAnimation()
{
    if (m_journal)
        m_journal->OpenJournal();
    EnableHud(false);
}

void EWGameplayHud::ReturnJournalAnimation()
{
    if (m_journal)
        m_journal->CloseJournal();
    EnableHud(true);
}

void EWGameplayHud::SendInventoryToHover(GameplayInventory* inventory, TVec2 const& point)
{
    // The cast fails for null and for any inventory that is not the game's own kind; it is
    // reported and nothing moves.
    auto* flying = dynamic_cast<EWGameplayInventory*>(inventory);
    if (!flying) {
        LogError("Invalid params", str(__FILE__), __LINE__, false);
        return;
    }
    m_hoverInventory = inventory;
    flying->SendToHover(point);
    // The inventory leaves the bar at once, while m_hoverInventory still points to it.
    RemoveInventory(inventory);
}

void EWGameplayHud::SendInventoryToJournal(GameplayInventory* inventory, Callback* done)
{
    auto* flying = dynamic_cast<EWGameplayInventory*>(inventory);
    if (!flying) {
        if (!inventory)
            m_journalInventory = m_hoverInventory;
        LogError("Invalid params", str(__FILE__), __LINE__, false);
        return;
    }
    m_journalInventory = inventory;
    TVec2 target(0, 0);
    if (m_journal)
        target = TVec2(m_journal->m_sprite->mDrawSpec.mMatrix.m[2][0], m_journal->m_sprite->mDrawSpec.mMatrix.m[2][1]);
    flying->SendToJournal(target, done);
}

void EWGameplayHud::InventoryToJournalComplete(TM_Transform*)
{
    GameplayInventory* const inventory = m_journalInventory;
    if (!inventory)
        return;
    // Only the journal inventory itself unlocks the button, both in the HUD and in the profile.
    if (inventory->m_name == str(kJournalInventory)) {
        if (m_journal)
            m_journal->Activate(true);
        if (PlayerData::m_instance)
            PlayerData::m_instance->m_journalUnlocked = 1;
    }
    inventory->Deactivate();
    // A hovering inventory has already left the bar, so it is removed only if it is still there.
    if (HasInventory(inventory->m_name))
        RemoveInventory(inventory);
    m_journalInventory = nullptr;
}

void EWGameplayHud::CallbackHintBackgroundPulse(void*, TM_Transform*) {}

// The keys its description tables may hold (the load check and the authoring
// guide read them).
namespace {

// The two tables marked required are the ones whose absence PostChildrenInit reports as fatal.
nbDescriptionSchemaRegistrar const s_hudKeys({"GameplayHud", "GameplayHud.base", "The play screen's bar: the tray of objects, the hint jar and the journal.",
        {{"hintbackgroundtimepulse", TKeyKind::Number, false, "one pulse of the jar's glow, ms"},
         {"hintbackgroundalphapulse", TKeyKind::Number, false, "the glow's lowest opacity, 0 to 1"},
         {"hint", TKeyKind::Table, true, "the hint jar", "GameplayHud.hint"},
         {"journal", TKeyKind::Table, true, "the journal", "GameplayHud.journal"}}});

}  // namespace
