// The play screen's tutorials in play, its cursor modes with the portal
// models over exits, and the click lock after too many missed clicks.
#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaytutorial.h"
#include "framework/widgets/cursoroverlay.h"
#include "framework/motion/instruction.h"
#include "framework/dialogue/modelportal.h"
#include "framework/screens/screenutils.h"
#include "framework/audio/soundeffect.h"
#include "framework/motion/transformmanager.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/gameplay.h"
#include "game/play/gameplayhint.h"
#include "game/play/gameplayjournalhud.h"
#include "game/playerdata.h"
#include "nblib/render/animsprite.h"

namespace {

// The tutorials by their bit in the profile's tutorial byte.
enum TutorialBit : unsigned int {
    // Each value is a bit position in the profile's tutorial byte and also an index into
    // TutorialName's table, so the two must stay in the same order. A tutorial counts as done once
    // its bit is set.
    kTutorialItem = 0,
    kTutorialPortal = 1,
    kTutorialInventory = 2,
    kTutorialItemOnArea = 3,
    kTutorialHintJewel = 4,
    kTutorialJournal = 5,
    kTutorialHintSelect = 6,
};

// The names are compared every frame: made once.
str const& TutorialName(unsigned int bit)
{
    // The table is indexed by TutorialBit, so only 0 to 6 are valid. A function-local static is
    // built on the first call and then shared, so the per-frame name comparisons allocate nothing.
    static str const names[] = {"tutorial_item",       "tutorial_portal",    "tutorial_inventory",
                                "tutorial_itemonarea", "tutorial_hintjewel", "tutorial_journal",
                                "tutorial_hintselect"};
    return names[bit];
}

// What the first two tutorials point at.
str const& TutorialItemName()
{
    // This item name and the area name below must match names in the location's data. If no item
    // or area carries them, the first two tutorials never become due.
    static str const name("item_hammer_2");
    return name;
}

str const& TutorialAreaName()
{
    static str const name("area_grampsoffice");
    return name;
}

}  // namespace

// --- Cursors ---

void Gameplay::SwitchCursor(unsigned int mode, GameplayArea* area)
{
    // Repeated calls with the same mode do nothing, so the per-frame callers do not re-show the
    // portal model or reset the overlay. A second portal call for a different area also keeps the
    // model shown for the first area.
    if (m_cursorMode == mode)
        return;
    if (mode == kCursorPortal) {
        if (m_modelPortals && area)
            m_modelPortals->Show(area->m_cursor);
    } else if (m_cursorMode == kCursorPortal && m_modelPortals) {
        m_modelPortals->Hide();
    }
    // The table is indexed by mode. A mode past its six entries still becomes the current mode,
    // but the overlay's cursor stays as it was.
    str const* names[] = {&m_cursorDefault, &m_cursorDefault, &m_cursorPickup,
                          &m_cursorRollover, &m_cursorInfo, &m_cursorHint};
    if (m_cursorOverlay && mode < sizeof names / sizeof names[0])
        m_cursorOverlay->SetCurrentCursor(*names[mode]);
    // The mode is recorded even without an overlay, so the early return above still applies on the
    // next call.
    m_cursorMode = mode;
}

void Gameplay::SetDefaultCursor() { SwitchCursor(kCursorDefault, nullptr); }
void Gameplay::SetPickupCursor() { SwitchCursor(kCursorPickup, nullptr); }
void Gameplay::SetRolloverCursor() { SwitchCursor(kCursorRollover, nullptr); }
void Gameplay::SetInfoCursor() { SwitchCursor(kCursorInfo, nullptr); }
void Gameplay::SetPortalCursor(GameplayArea* area) { SwitchCursor(kCursorPortal, area); }
void Gameplay::SetHintCursor() { SwitchCursor(kCursorHint, nullptr); }

// This expects an equipped inventory. Storing the selected area and entering the busy state lets
// the inventory-to-area callback find the target. While busy, UpdateSavedGameData keeps the record
// it last built.
void Gameplay::UseInventoryOn(GameplayArea* area)
{
    area->EndHilight(true);
    GameplayInventory* inventory = m_equippedInventory;
    inventory->Use(&m_inventoryToAreaCallback);
    if (m_hud)
        m_hud->RemoveInventory(inventory);
    m_state = kStateBusy;
    m_selectedArea = area;
    SetDefaultCursor();
}

// --- Tutorials ---

void Gameplay::FindItem(GameplayItem* item)
{
    // The busy state lasts until m_itemFoundCallback runs. The HUD shows the item's inventory but
    // stays disabled meanwhile.
    GameplayInventory* inventory = GetInventory(item->m_inventoryName);
    m_state = kStateBusy;
    item->Found(&m_itemFoundCallback, inventory);
    m_lastFoundItem = item;
    if (m_hud) {
        m_hud->ShowInventory(inventory);
        m_hud->EnableInventory(false, true);
    }
}

// This returns true only when a tutorial was shown. The checks run in bit order and the first one
// due wins, so at most one tutorial starts per call. Nothing starts while an event or dialogue is
// pending, or while a tutorial or dialogue is open.
bool Gameplay::CheckForTutorials()
{
    if (m_pendingEvent.length() || m_pendingDialog.length() || m_state == kStateTutorial || m_state == kStateDialog)
        return false;
    PlayerData* player = PlayerData::m_instance;
    if (!player || !m_tutorials)
        return false;
    unsigned int const shown = player->m_tutorialsShown;
    // A tutorial is due while its bit is clear. For example, with shown = 0b101 the item and
    // inventory tutorials are done, and the portal tutorial is due.
    auto due = [shown](unsigned int bit) { return (shown & (1u << bit)) == 0; };
    // A tutorial the table lacks is never shown: nothing would end it.
    auto show = [this](unsigned int bit, TVec2 const& at) {
        str const& name = TutorialName(bit);
        bool known = false;
        for (std::shared_ptr<GameplayTutorial> const& tutorial : m_tutorials->GetTutorials())
            known = known || tutorial->GetName() == name;
        if (!known)
            return false;
        m_tutorials->ShowTutorial(name, at);
        m_state = kStateTutorial;
        return true;
    };
    // The item-on-area, journal and hint-select checks below do not require the play state; the
    // others do.
    bool const play = m_state == kStatePlay;

    // The first two point at one item and one exit: only while they are here.
    if (due(kTutorialItem) && play && m_currentScene) {
        // The loop stops at the first matching item even when show fails, so each call looks at
        // only one candidate.
        for (std::shared_ptr<GameplayItem> const& item : m_currentScene->m_items)
            if (item->m_name == TutorialItemName() && item->IsActive() && !item->IsFound()) {
                if (show(kTutorialItem, TVec2()))
                    return true;
                break;
            }
    }
    if (due(kTutorialPortal) && play && m_currentScene) {
        for (std::shared_ptr<GameplayArea> const& area : m_currentScene->m_areas)
            if (area->m_name == TutorialAreaName() && area->IsActive()) {
                if (show(kTutorialPortal, TVec2()))
                    return true;
                break;
            }
    }
    if (due(kTutorialInventory) && play && m_hud && m_currentScene) {
        // Only the first completed inventory is considered. Its arrow points at the inventory's
        // home position, or at the origin if GetInventory finds nothing.
        std::vector<str> const complete = m_hud->GetCompletedInventory();
        if (!complete.empty())
            for (std::shared_ptr<GameplayArea> const& area : m_currentScene->m_areas)
                if (area->HasEventForInventory(complete.front())) {
                    GameplayInventory* inventory = GetInventory(complete.front());
                    if (show(kTutorialInventory, inventory ? inventory->m_homePosition : TVec2()))
                        return true;
                    break;
                }
    }
    if (due(kTutorialItemOnArea) && m_equippedInventory && m_currentScene) {
        for (std::shared_ptr<GameplayArea> const& area : m_currentScene->m_areas)
            if (area->HasEventForInventory(m_equippedInventory->m_name)) {
                if (show(kTutorialItemOnArea, area->m_position))
                    return true;
                break;
            }
    }
    // Idle time builds up only in the play state, and resets when play is left or nothing is
    // hintable. For example, with a threshold of 100 and frame deltas of 16, the seventh frame
    // (112) crosses it.
    if (due(kTutorialHintJewel)) {
        if (play) {
            m_tutorialIdleTime += static_cast<unsigned int>(nbFrameDelta());
            if (m_tutorialIdleTime > m_timeHintTutorialShow) {
                if (!GetHintableInventory().empty()) {
                    // The equipped inventory is put away first, so the next click reaches the hint
                    // gauge rather than an area.
                    if (m_equippedInventory)
                        m_equippedInventory->Unequip(&m_unequipCallback);
                    GameplayHint* gauge = m_hud ? m_hud->m_hint.get() : nullptr;
                    TVec2 const at = gauge && gauge->m_sprite ? gauge->m_sprite->mDrawSpec.Position() : TVec2();
                    if (show(kTutorialHintJewel, at))
                        return true;
                } else {
                    m_tutorialIdleTime = 0;
                }
            }
        } else {
            m_tutorialIdleTime = 0;
        }
    }
    if (due(kTutorialJournal) && m_hud && m_hud->m_journal && m_hud->m_journal->m_active) {
        GameplayJournalHud const& journal = *m_hud->m_journal;
        TVec2 const at = journal.m_sprite ? journal.m_sprite->mDrawSpec.Position() : journal.m_position;
        if (show(kTutorialJournal, at))
            return true;
    }
    // The hint-select tutorial can only start while the player is choosing a hint.
    if (!due(kTutorialHintSelect) || m_state != kStateChooseHint)
        return false;
    return show(kTutorialHintSelect, TVec2());
}

// The handler is picked by the current tutorial's name. With no current tutorial the name is empty
// and no branch runs. Each branch hides its tutorial only when the expected click lands; any other
// input just updates the cursor, tooltip and hilights.
void Gameplay::UpdateTutorials(TPoint const& pointer, str& toolTip)
{
    GameplayTutorial const* current = m_tutorials ? m_tutorials->GetCurrent() : nullptr;
    str const name = current ? current->GetName() : str();
    bool const clicked = m_click;
    // m_tutorials is dereferenced here without a check. This is sound because a branch can only
    // match when a current tutorial was found through m_tutorials.
    auto hide = [this] { m_tutorials->HideTutorial(nullptr); };
    auto hilight = [this](GameplayArea* area) {
        if (area->ShowHilight())
            PlaySound(kSoundAreaHilight);
    };

    if (name == TutorialName(kTutorialItem)) {
        if (!clicked || !m_currentScene)
            return;
        for (std::shared_ptr<GameplayItem> const& item : m_currentScene->m_items) {
            // Clicks anywhere other than the tutorial item are ignored, and the tutorial stays up.
            if (item->m_name != TutorialItemName() || !item->HitTest(pointer))
                continue;
            FindItem(item.get());
            hide();
            if (m_itemClickSound)
                m_itemClickSound->Play(nullptr);
            return;
        }
    } else if (name == TutorialName(kTutorialPortal)) {
        if (!m_currentScene)
            return;
        for (std::shared_ptr<GameplayArea> const& area : m_currentScene->m_areas) {
            if (area->m_name != TutorialAreaName()) {
                if (area->IsActive())
                    area->EndHilight(true);
                SetDefaultCursor();
                continue;
            }
            bool const hit = area->HitTest(pointer);
            if (hit && clicked) {
                area->EndHilight(false);
                // Clicking the exit queues its "default" event, selects the exit and returns to
                // play. The event then runs like one from an ordinary click.
                m_pendingEvent = area->GetEventForInventory(str("default"));
                m_selectedArea = area.get();
                m_state = kStatePlay;
                hide();
                SetDefaultCursor();
            } else if (hit || area->HitTest(m_tutorials->GetCurrentArrowPosition())) {
                if (hit)
                    toolTip = area->m_actualName;
                SetPortalCursor(area.get());
                hilight(area.get());
            }
        }
    } else if (name == TutorialName(kTutorialInventory)) {
        GameplayInventory* inventory = m_hud ? m_hud->GetInventoryAtPoint(pointer) : nullptr;
        // Only a completed inventory can be picked up here. Incomplete ones keep the default
        // cursor.
        if (!inventory || !inventory->IsComplete()) {
            SetDefaultCursor();
        } else if (!clicked) {
            inventory->m_rolloverRequest = true;
            toolTip = inventory->m_displayName;
            SetRolloverCursor();
        } else {
            m_state = kStatePlay;
            hide();
            // The picked inventory is equipped and the HUD is disabled while it is carried. The
            // item-on-area tutorial can then follow on a later check.
            m_equippedInventory = inventory;
            inventory->Equip();
            if (m_hud)
                m_hud->EnableHud(false);
            SetPickupCursor();
        }
    } else if (name == TutorialName(kTutorialItemOnArea)) {
        // The pickup cursor is set on every frame, and SwitchCursor's early return keeps this
        // cheap.
        SetPickupCursor();
        if (!m_currentScene || !m_equippedInventory)
            return;
        for (std::shared_ptr<GameplayArea> const& area : m_currentScene->m_areas) {
            if (!area->HasEventForInventory(m_equippedInventory->m_name)) {
                if (area->IsActive())
                    area->EndHilight(true);
                continue;
            }
            bool const hit = area->HitTest(pointer);
            if (hit && clicked) {
                // UseInventoryOn makes the screen busy, so the return stops the remaining areas
                // from being hilighted or unhilighted this frame.
                UseInventoryOn(area.get());
                hide();
                return;
            }
            if (hit || area->HitTest(m_tutorials->GetCurrentArrowPosition()))
                hilight(area.get());
        }
    } else if (name == TutorialName(kTutorialHintJewel)) {
        SetDefaultCursor();
        GameplayHint* gauge = m_hud ? m_hud->m_hint.get() : nullptr;
        // A click counts only on a charged gauge inside its bounds. An uncharged gauge leaves the
        // tutorial showing.
        if (clicked && gauge && gauge->IsCharged() && gauge->m_bounds.Contains(pointer)) {
            hide();
            ShowHintSelect();
        }
    } else if (name == TutorialName(kTutorialJournal)) {
        if (clicked && m_hud && m_hud->m_journal && m_hud->m_journal->HitTest(pointer, TDrawSpec())) {
            hide();
            ShowJournalDialog();
        }
    } else if (name == TutorialName(kTutorialHintSelect)) {
        GameplayInventory* inventory = m_hud ? m_hud->GetInventoryAtPoint(pointer) : nullptr;
        if (!clicked) {
            // While the HUD scrolls no rollover is offered, so an inventory sliding under the
            // pointer is not marked.
            if (!inventory || !(inventory->m_flags & GameplayInventory::kActive) || m_hudScroll) {
                SetDefaultCursor();
            } else {
                inventory->m_rolloverRequest = true;
                toolTip = inventory->m_displayName;
                SetHintCursor();
            }
        } else if (inventory && !inventory->IsComplete()) {
            ShowHint(inventory, false);
            hide();
        }
    }
}

// --- The click lock ---

void Gameplay::StartCrazyClick()
{
    // Clearing the miss list restarts the count of missed clicks. The hidden cursor and the
    // disabled HUD stay that way until CallbackCrazyClickComplete runs.
    m_missList.clear();
    m_state = kStateClickLock;
    if (m_cursorOverlay)
        m_cursorOverlay->ShowCursor(false);
    if (m_hud)
        m_hud->EnableHud(false);
    TransformManager* manager = TransformManager::m_instance;
    if (manager && m_crazyClickTransform) {
        // The path begins at (0, 0); it is drawn relative to the pointer.
        auto* set = new TM_InstructionSet();
        set->m_instructions.push_back(new TM_MovePath(m_crazyClickDuration, m_crazyClickPath, TVec2(0, 0), false, 0.0f,
                                                      0, TM_Instruction::ms_introOutro, true));
        // A path that cannot be read ends at once; the lock still lasts its
        // time.
        float const alpha = m_crazyClickCursor ? m_crazyClickCursor->m_spec.mAlpha : 1.0f;
        // The fade goes from the current alpha to the same alpha (1 with no cursor sprite). It
        // changes nothing visible and only holds the set open for the full duration.
        set->m_instructions.push_back(
            new TM_Alpha(m_crazyClickDuration, alpha, alpha, 0, TM_Instruction::ms_none, true));
        manager->Add(m_crazyClickTransform.get(), set, new TM_TransformCallback{this, &CallbackCrazyClickComplete},
                     nullptr);
    }
    // The sound plays even when no transform could be started.
    PlaySound(kSoundCrazyClick);
}
