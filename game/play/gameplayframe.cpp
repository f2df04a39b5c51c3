// The play screen's input, frame step, drawing, pause and resume.
#include <cmath>

#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaysound.h"
#include "framework/adventure/gameplaytooltip.h"
#include "framework/adventure/gameplaytutorial.h"
#include "framework/audio/audiomanager.h"
#include "framework/dialogue/characterdialogcontroller.h"
#include "framework/widgets/cursoroverlay.h"
#include "framework/dialogue/modelportal.h"
#include "framework/widgets/qfbutton.h"
#include "framework/screens/screenutils.h"
#include "framework/audio/soundeffect.h"
#include "framework/widgets/tooltip.h"
#include "framework/motion/transformmanager.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/gameplay.h"
#include "game/play/gameplayhint.h"
#include "game/play/gameplayhintpenalty.h"
#include "game/play/gameplayjournalhud.h"
#include "framework/core/settings.h"
#include "framework/motion/transformsets.h"
#include "nblib/platform/platform.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/renderer.h"
#include "nblib/script/message.h"

namespace {

// Runs the play screen of a hidden-object game window: mouse and app messages set flags, and each
// frame's animate task reads them and acts. OnMouseDown only records a click in m_click (or, while
// a found item flies, a kept click). OnTaskAnimate then runs the tutorial or the current state's
// step (PlayStep and the area steps, the hint choice, the minigame and journal polls), ticks
// timers, sounds and scenes, refreshes the tool tips and clears the click, so a click lives for
// one frame. Draw and PostDraw layer the scene, fade quad, dialogs, tips and cursors. SetPaused
// spreads pause or resume over every owned object and sets m_paused, which the other methods check
// before acting.
constexpr int kAppBackground = TMessage::kAppBackground;
constexpr int kAppForeground = TMessage::kAppForeground;

// The pointer as the main loop's mouse events left it.
TPoint Pointer()
{
    // With no Settings instance the pointer reads as a default TPoint.
    Settings* settings = Settings::m_instance;
    return settings ? settings->m_mousePosition : TPoint();
}

// The event an area runs for a plain click (made once: the frame step asks
// for it while the pointer is over an area).
str const& DefaultEvent()
{
    // The function-local static is built on the first call, so each caller gets a reference to the
    // same string.
    static str const name("default");
    return name;
}

}  // namespace

bool Gameplay::OnMouseDown(TPoint const& point)
{
    // Returning false leaves the click for other windows; true swallows it.
    if (m_broken)
        return false;
    // The click lock swallows clicks without recording them.
    if (m_state == kStateClickLock)
        return true;
    // While a dialog runs, the click goes to the dialog controller and is consumed even when there
    // is no controller.
    if (m_state == kStateDialog || m_minigameDialogCallback) {
        if (m_dialogs)
            m_dialogs->OnMouseDown(point);
        return true;
    }
    if (GetState() != GameWindow::kActive)
        return false;
    // Only a flag is set: the next OnTaskAnimate acts on it at the pointer Settings reports, not
    // at point, and clears it at frame end.
    if (m_state == kStatePlay || m_state == kStateChooseHint || m_state == kStateTutorial) {
        m_click = true;
        return true;
    }
    // A player finding objects in quick succession clicks the next one
    // while the last still flies: that click waits for the flight's end
    // (and, as any click while busy, is not taken here).
    if (m_state == kStateBusy && m_lastFoundItem && !m_paused) {
        m_keptClick = true;
        m_keptClickPoint = point;
    }
    // Every other state leaves the click unhandled, a kept one included.
    return false;
}

// Moves are swallowed only during the click lock, so other windows get no hover while it lasts.
bool Gameplay::OnMouseMove(TPoint const&) { return !m_broken && m_state == kStateClickLock; }

bool Gameplay::OnMessage(TMessage* message)
{
    if (!message || m_broken)
        return false;
    // Going to the background presses the pause button through its own command, so the pause goes
    // through the same path as a player's press. The message counts as handled even with no such
    // button.
    if (message->mType == kAppBackground && !m_paused) {
        TWindow* pause = GetChildWindow(str("pause"), -1);
        if (pause && pause->IsKindOf(QFButton::ClassId()))
            static_cast<QFButton*>(pause)->DoCommand();
        return true;
    }
    // Coming back while paused runs Pause again, re-applying the pause to everything SetPaused
    // reaches.
    if (message->mType == kAppForeground && m_paused) {
        Pause();
        return true;
    }
    return false;
}

bool Gameplay::OnTaskAnimate()
{
    // A click made while inactive, paused or broken is dropped here, so it is not acted on after
    // resume.
    if (m_broken || GetState() != GameWindow::kActive || m_paused) {
        m_click = false;
        return GameWindow::OnTaskAnimate();
    }
    // The frame delta is truncated to whole units; every timer below adds this same value.
    unsigned int const elapsed = static_cast<unsigned int>(nbFrameDelta());
    TPoint const pointer = Pointer();

    // m_missList holds the ages of recent misses. Each frame ages them and drops those reaching
    // m_crazyClickTime, and i advances only when nothing was erased. Example: time 1000, ages
    // {950, 200}, elapsed 60 gives 1010 (erased) and 260.
    for (size_t i = 0; i < m_missList.size();) {
        m_missList[i] += elapsed;
        if (m_missList[i] >= m_crazyClickTime)
            m_missList.erase(m_missList.begin() + static_cast<long>(i));
        else
            ++i;
    }
    for (std::shared_ptr<GameplaySound> const& sound : m_soundEffects)
        sound->Update(elapsed);

    // The step fills these; empty text or a null inventory makes UpdateToolTips hide that tip.
    str toolTipText;
    GameplayInventory* toolTipInventory = nullptr;
    bool atOnce = false;
    // Tutorials take the frame over the state's step, except while the destination is shown.
    if (!m_destinationShown && (m_state == kStateTutorial || CheckForTutorials())) {
        UpdateTutorials(pointer, toolTipText);
    } else {
        switch (m_state) {
        case kStatePlay: PlayStep(pointer, toolTipText, toolTipInventory, atOnce); break;
        // Both hint states reset the cursor; only kStateHint also turns the HUD off.
        case kStateHint:
        case kStateHintSelectIntro:
            SetDefaultCursor();
            if (m_state == kStateHint && m_hud)
                m_hud->EnableHud(false);
            break;
        case kStateMinigame: MinigamePoll(); break;
        case kStateChooseHint: ChooseHintStep(pointer); break;
        case kStateJournalDialog: JournalDialogPoll(); break;
        case kStateJournalMinigame: JournalMinigamePoll(); break;
        default: break;
        }
    }

    // Level time stands still while the journal dialog is open.
    if (m_state != kStateJournalDialog)
        m_levelTime += elapsed;
    SaveGameWhenDue(elapsed);
    if (m_dialogs)
        m_dialogs->Update();
    // m_hintTransform is read without a null check, so it must exist whenever this part runs.
    m_hintLocus.m_value = TVec4(m_hintTransform->GetX(), m_hintTransform->GetY(), 0, 0);
    if (m_modelPortals)
        m_modelPortals->Update();

    // Counts up to m_timeHintShowDestination; the guard stops further counting, so the small
    // particles are switched off once.
    if (m_miniHintShowTime < m_timeHintShowDestination) {
        m_miniHintShowTime += elapsed;
        if (m_miniHintShowTime >= m_timeHintShowDestination && m_hud)
            adventure::SetParticlesActive(m_hud->m_smallDestinationParticles, false);
    }
    // A click dismisses the shown destination and discharges the hint. A click that PlayStep
    // cleared (the journal's) does not reach this.
    if (m_destinationShown && m_click) {
        m_destinationShown = false;
        if (m_hud) {
            adventure::SetParticlesActive(m_hud->m_destinationParticles, false);
            if (m_hud->m_hint)
                m_hud->m_hint->Charge(false);
        }
    }
    if (m_state == kStatePlay) {
        // One-shot request: the areas are shown once and the flag drops.
        if (m_showAreas) {
            m_showAreas = false;
            if (m_currentScene)
                m_currentScene->ShowInteractiveAreas();
        }
        // In play, only frames with no click and no shown destination add idle time; leaving play
        // resets it. Example: threshold 3000 and 50 per frame give the mini hint after 60 quiet
        // frames, then the count starts again.
        if (!m_click && !m_destinationShown) {
            m_miniHintIdleTime += elapsed;
            if (m_miniHintIdleTime >= m_timeHintMiniShow) {
                m_miniHintIdleTime = 0;
                ShowHintMini();
            }
        }
    } else {
        m_miniHintIdleTime = 0;
    }
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        scene->Update(elapsed);

    // Runs after every step so the tips use this frame's text and inventory.
    UpdateToolTips(pointer, toolTipText, toolTipInventory, atOnce);

    if (m_equippedInventory)
        m_equippedInventory->Update(elapsed);
    if (m_hoverInventory)
        m_hoverInventory->Update(elapsed);
    if (m_hintToolTip)
        m_hintToolTip->Update(elapsed);
    if (m_toolTip)
        m_toolTip->Update(elapsed);
    if (m_itemClickSound)
        m_itemClickSound->Update(elapsed);
    if (m_hintClickSound)
        m_hintClickSound->Update(elapsed);
    if (m_tutorials)
        m_tutorials->Update();

    // The click has had its one frame.
    m_click = false;
    // A kept click lives only through its flight: the first frame after it
    // uses it or lets it go.
    if (m_state != kStateBusy || !m_lastFoundItem)
        m_keptClick = false;
    return GameWindow::OnTaskAnimate();
}

void Gameplay::UpdateToolTips(TPoint const& pointer, str const& text, GameplayInventory* inventory, bool atOnce)
{
    if (m_state == kStateChooseHint) {
        if (m_hintToolTip) {
            TPoint const at{static_cast<int>(m_hintToolTipX), static_cast<int>(m_hintToolTipY)};
            static str const key("hinttooltip");
            m_hintToolTip->ShowToolTip(ToolTipText(key), at, atOnce);
        }
        if (m_inventoryToolTip)
            m_inventoryToolTip->HideToolTip(false);
        if (m_toolTip)
            m_toolTip->HideToolTip(false);
        return;
    }
    // The item list goes in as a callback, so GetItemsForInventory runs only when the tip asks for
    // it; the lambda holds this and the raw inventory pointer.
    if (m_inventoryToolTip) {
        if (inventory)
            m_inventoryToolTip->ShowToolTipWith(
                inventory, [this, inventory]() { return GetItemsForInventory(inventory, true); }, m_click);
        else
            m_inventoryToolTip->HideToolTip(false);
    }
    if (m_toolTip) {
        // The text is a localisation key, turned into display text by ToolTipText.
        if (text.length())
            m_toolTip->ShowToolTip(ToolTipText(text), pointer, atOnce);
        else
            m_toolTip->HideToolTip(false);
    }
    // Outside hint choice the hint tip stays hidden.
    if (m_hintToolTip)
        m_hintToolTip->HideToolTip(false);
}

// Caches one key and its localised text: repeated frames with the same key skip the lookup. The
// returned reference holds until a call with another key.
str const& Gameplay::ToolTipText(str const& key)
{
    if (key != m_toolTipKey) {
        m_toolTipKey = key;
        m_toolTipText = nbLocalisedText(key);
    }
    return m_toolTipText;
}

void Gameplay::PlayStep(TPoint const& pointer, str& toolTipText, GameplayInventory*& toolTipInventory, bool& atOnce)
{
    // Work runs in a fixed priority: a pending hint, then hint or journal clicks, queued
    // animations, a pending event, the journal minigame, a pending dialog and last the pointer
    // over areas. Each early return leaves the rest for later frames.
    if (m_pendingHint) {
        ShowHint(m_pendingHintInventory, m_pendingHintPenalty);
        return;
    }
    // Hint and journal buttons take clicks only while no inventory is carried.
    if (!m_equippedInventory && m_click && m_hud) {
        GameplayHint* hint = m_hud->m_hint.get();
        if (hint && hint->IsCharged() && hint->m_bounds.Contains(pointer)) {
            // A charged hint with nothing to hint shows the no-item tip at once instead of opening
            // selection.
            if (HasHintableInventory()) {
                ShowHintSelect();
            } else {
                toolTipText = m_hintToolTipNoItem;
                atOnce = true;
            }
            return;
        }
        if (m_hud->m_journal && m_hud->m_journal->HitTest(pointer, TDrawSpec())) {
            // Clearing the click keeps the later checks of this frame, such as the destination
            // dismissal, from seeing it.
            m_click = false;
            ShowJournalDialog();
            return;
        }
    }
    if (!m_pendingAnimations.empty()) {
        // The queue is moved out before it runs, so animations queued by ActivateAnimation wait in
        // the emptied member for a later frame and are not iterated now.
        std::vector<str> const names = std::move(m_pendingAnimations);
        m_pendingAnimations.clear();
        for (str const& name : names)
            ActivateAnimation(name);
        return;
    }
    if (m_pendingEvent.length()) {
        // The area loses its highlight before its event runs.
        if (m_selectedArea)
            m_selectedArea->EndHilight(true);
        // A copy is used because the event's run may change m_pendingEvent.
        str const name = m_pendingEvent;
        if (ActivateEvent(name, false, false)) {
            // An event that started a minigame hands the frame over to it with the HUD off;
            // MinigamePoll watches it from then on.
            if (HasActiveMinigame()) {
                m_state = kStateMinigame;
                if (Minigame* minigame = GetActiveMinigame())
                    minigame->StartMinigame();
                if (m_hud)
                    m_hud->EnableHud(false);
            } else {
                GameplayEvent* event = GetEvent(name);
                // An event with pre-animations stays pending so it is tried again on a later
                // frame; otherwise it is done.
                if (!event || event->m_preAnimations.empty())
                    m_pendingEvent = str();
            }
        } else {
            // A failed event goes back to play with the inventory enabled, unless finishing the
            // level took over.
            if (!FinishIfAllFound()) {
                m_state = kStatePlay;
                if (m_hud)
                    m_hud->EnableInventory(true, true);
            }
            m_pendingEvent = str();
        }
        return;
    }
    if (AllPartsFound() && ShowJournalMinigame())
        return;
    if (m_pendingDialog.length()) {
        // Cleared before showing, so the dialog runs once.
        str const name = m_pendingDialog;
        m_pendingDialog = str();
        ShowDialog(name, nullptr);
        return;
    }
    // A carried inventory is aimed at areas; without one the pointer tests items, the HUD and
    // areas.
    if (m_equippedInventory)
        InventoryOnAreaStep(toolTipText);
    else
        ItemHudAreaStep(pointer, toolTipText, toolTipInventory);
}

void Gameplay::InventoryOnAreaStep(str& toolTipText)
{
    if (!m_currentScene)
        return;
    // The caller ensures an inventory is equipped.
    GameplayInventory* inventory = m_equippedInventory;
    GameplayArea* target = nullptr;
    bool used = false;
    // The first active area that takes this inventory's event and is hit by it gets the click or
    // becomes the hover target.
    for (std::shared_ptr<GameplayArea> const& area : m_currentScene->m_areas) {
        if (!area->HasEventForInventory(inventory->m_name) || !area->IsActive() || !area->HitTest(inventory))
            continue;
        if (m_click) {
            UseInventoryOn(area.get());
            used = true;
        } else {
            target = area.get();
        }
        break;
    }
    // With no such area, the first active area hit becomes the target even without an event, so it
    // highlights; every other active area drops its highlight. Example: A (hit, no event) and B
    // (hit, takes it): B is the target and A goes dark.
    for (std::shared_ptr<GameplayArea> const& area : m_currentScene->m_areas) {
        if (!area->IsActive())
            continue;
        if (!target && !used && area->HitTest(inventory)) {
            target = area.get();
            continue;
        }
        if (area.get() != target)
            area->EndHilight(true);
    }
    // A click that matched no area drops the inventory: the screen is busy until the unequip
    // callback.
    if (m_click && !used) {
        m_state = kStateBusy;
        inventory->Unequip(&m_unequipCallback);
        PlaySound(kSoundItemDrop);
        SetDefaultCursor();
    }
    // The hover tip and highlight are skipped once the drop made the screen busy; the sound plays
    // only when ShowHilight returns true.
    if (target && m_state != kStateBusy) {
        toolTipText = target->m_actualName;
        SetPickupCursor();
        if (target->ShowHilight())
            PlaySound(kSoundAreaHilight);
    }
}

void Gameplay::ItemHudAreaStep(TPoint const& pointer, str& toolTipText,
                               GameplayInventory*& toolTipInventory)
{
    if (!m_currentScene)
        return;
    bool possibleMiss = false;
    bool found = false;
    // A fresh click wins: the kept one is then discarded, not tested.
    bool const kept = !m_click && m_keptClick;
    if (m_click || kept) {
        // Only a fresh click can count as a miss; a kept one never does.
        possibleMiss = m_click;
        m_keptClick = false;
        TPoint const at = kept ? m_keptClickPoint : pointer;
        // At most one item is found per click: the first active, unfound item under the point.
        for (std::shared_ptr<GameplayItem> const& item : m_currentScene->m_items) {
            if (!item->IsActive() || item->IsFound() || !item->HitTest(at))
                continue;
            FindItem(item.get());
            if (m_itemClickSound)
                m_itemClickSound->Play(nullptr);
            found = true;
            possibleMiss = false;
            break;
        }
    }
    if (!found) {
        // An inventory on the HUD takes precedence over the scene's areas.
        GameplayInventory* inventory = m_hud ? m_hud->GetInventoryAtPoint(pointer) : nullptr;
        if (inventory) {
            // An unfinished inventory shows its progress tip over its progress rect, elsewhere its
            // item list.
            if (!inventory->IsComplete()) {
                if (inventory->m_progressRect.Contains(pointer)) {
                    toolTipText = inventory->m_progressTooltip;
                } else {
                    SetDefaultCursor();
                    toolTipInventory = inventory;
                }
            } else if (m_click) {
                m_equippedInventory = inventory;
                inventory->Equip();
                if (m_hud)
                    m_hud->EnableHud(false);
                SetPickupCursor();
                return;
            } else {
                // The request is renewed every frame; the hover sound plays only on the frame the
                // rollover was not yet shown.
                bool const shown = inventory->m_rolloverShown;
                inventory->m_rolloverRequest = true;
                toolTipText = inventory->m_displayName;
                SetRolloverCursor();
                if (!shown)
                    PlaySound(kSoundItemHover);
            }
        } else {
            // Every active area under the pointer is handled; those not under it lose their
            // highlight.
            GameplayArea* first = nullptr;
            bool clickTaken = false;
            for (std::shared_ptr<GameplayArea> const& area : m_currentScene->m_areas) {
                if (!area->IsActive())
                    continue;
                if (!area->HitTest(pointer)) {
                    area->EndHilight(true);
                    continue;
                }
                bool const isFirst = !first;
                if (isFirst)
                    first = area.get();
                if (m_click) {
                    // With several areas under a click, each with a default event overwrites the
                    // pending event, so the last one wins; PlayStep runs it on a later frame.
                    if (area->HasEventForInventory(DefaultEvent())) {
                        area->EndHilight(false);
                        m_pendingEvent = area->GetEventForInventory(DefaultEvent());
                        m_selectedArea = area.get();
                        SetDefaultCursor();
                        possibleMiss = false;
                        // clickTaken tracks only the first area hit, which decides the cursor
                        // below.
                        if (isFirst)
                            clickTaken = true;
                    } else if (area->m_clickDialog.length()) {
                        ShowDialog(area->m_clickDialog, nullptr);
                        PlaySound(kSoundAreaClick);
                        SetDefaultCursor();
                        possibleMiss = false;
                        if (isFirst)
                            clickTaken = true;
                    }
                } else {
                    toolTipText = area->m_actualName;
                    if (area->ShowHilight())
                        PlaySound(kSoundAreaHilight);
                }
            }
            // The first area hit picks the cursor: a portal cursor when its default event has an
            // action, else the info cursor; with no area hit, the default one.
            if (first && !clickTaken) {
                GameplayEvent* event = first->HasEventForInventory(DefaultEvent())
                                           ? GetEvent(first->GetEventForInventory(DefaultEvent()))
                                           : nullptr;
                if (event && event->m_action.length())
                    SetPortalCursor(first);
                else
                    SetInfoCursor();
            } else if (!first) {
                SetDefaultCursor();
            }
        }
    }
    // A fresh click that found, queued and opened nothing away from the HUD is a miss. Example:
    // amount 3 and time 1000 start the crazy click on the third miss within 1000 units of the
    // first.
    if (possibleMiss && !(m_hud && m_hud->HitTest(pointer))) {
        PlaySound(kSoundItemMiss);
        m_missList.push_back(0);
        if (m_missList.size() >= m_crazyClickAmount)
            StartCrazyClick();
    }
    // Only when nothing else gave a tip do the HUD's hint, journal and progress bar offer theirs.
    if (!m_equippedInventory && toolTipText.length() == 0 && !toolTipInventory && m_state != kStateBusy && m_hud) {
        if (m_hud->IsOverHint(pointer)) {
            GameplayHint const* hint = m_hud->m_hint.get();
            if (!hint || !hint->IsCharged())
                toolTipText = m_hintToolTipWait;
            else
                toolTipText = HasHintableInventory() ? m_hintToolTipCharged : m_hintToolTipNoItem;
        } else if (m_hud->IsOverJournal(pointer)) {
            toolTipText = m_journalToolTip;
        } else if (m_hud->IsOverProgressBar(pointer)) {
            toolTipText = m_progressBarLevelToolTip;
        }
    }
}

void Gameplay::MinigamePoll()
{
    // No minigame to poll (none was built, or the event that ended one
    // queued work but started nothing): back to play, where queued
    // animations run.
    Minigame* minigame = GetActiveMinigame();
    if (!minigame) {
        ClearActiveMinigame();
        m_state = kStatePlay;
        return;
    }
    // Until the minigame reports done, the screen only waits.
    if (minigame->m_state != kMinigameDone)
        return;
    if (m_hud) {
        m_hud->EnableHud(true);
        m_hud->EnablePause(true);
    }
    // A minigame left unfinished discards its event and area and goes back to play.
    if (!minigame->m_completed) {
        m_state = kStatePlay;
        m_selectedArea = nullptr;
        m_pendingEvent = str();
    } else {
        // A skipped minigame earns no bonus.
        if (!minigame->m_skipped)
            ApplyMinigameCompletionBonus();
        ClearActiveMinigame();
        // The event's scene change acts only in play, and the change leaves
        // no selected area: the area is kept for its completion, and the
        // change keeps its own state, whose end brings the screen back.
        GameplayArea* area = m_selectedArea;
        m_state = kStatePlay;
        // The event runs with the state set to play beforehand; a scene change shows up as the
        // state it leaves.
        ActivateEvent(m_pendingEvent, false, true);
        bool const sceneChange = m_state == kStateSceneChange;
        // If the event queued animations, play runs them and the area, event and inventory stay as
        // they are.
        if (m_pendingAnimations.empty()) {
            PlaySound(kSoundAreaComplete);
            m_equippedInventory = nullptr;
            m_selectedArea = nullptr;
            m_pendingEvent = str();
            if (sceneChange) {
                if (area)
                    area->Complete(true, nullptr);
            } else {
                // The event may have completed the area itself: its end
                // then comes at once and brings the screen back to play.
                m_state = kStateBusy;
                if (m_hud)
                    m_hud->EnableHud(false);
                CompleteSelectedArea(area);
            }
        }
    }
    // Also clears the minigame on the unfinished path.
    ClearActiveMinigame();
}

void Gameplay::ChooseHintStep(TPoint const& pointer)
{
    // Clicking an unfinished inventory shows its hint with the penalty; any other click returns to
    // the normal inventory through the hint-complete callback.
    GameplayInventory* inventory = m_hud ? m_hud->GetInventoryAtPoint(pointer) : nullptr;
    if (m_click) {
        if (inventory && !inventory->IsComplete()) {
            ShowHint(inventory, true);
        } else {
            m_state = kStateHint;
            if (m_hud)
                m_hud->ShowNormalInventory(&m_hintCompleteCallback);
        }
        return;
    }
    // Hover marks only active inventories, and not while the HUD scrolls.
    if (inventory && (inventory->m_flags & GameplayInventory::kActive) && !m_hudScroll) {
        inventory->m_rolloverRequest = true;
        SetHintCursor();
    } else {
        SetDefaultCursor();
    }
}

void Gameplay::JournalDialogPoll()
{
    if (!m_journal)
        return;
    // A finished journal returns to play with pause enabled again.
    if (m_journal->m_state == kMinigameDone) {
        m_state = kStatePlay;
        if (m_hud)
            m_hud->EnablePause(true);
    } else if (m_journal->m_state == kMinigameExiting && m_journal->m_bookMode && m_hud) {
        m_hud->ReturnJournalAnimation();
    }
}

void Gameplay::JournalMinigamePoll()
{
    // The bonus and level end come only once the journal minigame is done; the state is not
    // changed here.
    if (!m_journal || m_journal->m_state != kMinigameDone)
        return;
    if (m_hud)
        m_hud->EnablePause(true);
    if (!m_journal->m_skipped)
        ApplyMinigameCompletionBonus();
    LevelComplete();
}

// --- Drawing ---

void Gameplay::Draw()
{
    if (m_broken) {
        GameWindow::Draw();
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    // Begin2d reports whether it opened a pass; End2d runs only then, so a pass opened outside is
    // left open.
    bool const opened = renderer->Begin2d();
    GameWindow::Draw();
    if (m_currentScene)
        m_currentScene->Draw();

    // The fade alpha is scaled to 0..255 and truncated; the magnitude check keeps an out-of-range
    // or NaN value from the integer cast, making it 0. Example: 0.5 gives 127.5, then 127.
    double const scaled = std::trunc(static_cast<double>(m_fadeSpec.mAlpha) * 255.0);
    long long const whole = std::fabs(scaled) < 9.0e18 ? static_cast<long long>(scaled) : 0;
    // Only the low eight bits are kept as the quad's alpha.
    unsigned int const a = static_cast<unsigned int>(whole & 255);
    if (a != 0)
        DrawFadeQuad(a);
    // A dialog draws over the scene and the fade.
    if (m_state == kStateDialog && m_dialogs) {
        TDrawSpec const identity;
        m_dialogs->Draw(identity);
        m_dialogs->PostDraw(identity);
    }
    if (opened)
        renderer->End2d();
}

// The fade overlay's quad over the whole screen at the alpha a (0 to 255).
void Gameplay::DrawFadeQuad(unsigned int a)
{
    // Ending and reopening the 2D pass flushes what was queued so the quad lands on top.
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->End2d();
    renderer->Begin2d();
    // Each vertex keeps its colour and takes a as its top byte. Example: a = 0x80 gives
    // 0x80RRGGBB.
    for (TTransformedLitVert& vertex : m_fadeVertices)
        vertex.color.mValue = (vertex.color.mValue & 0x00FFFFFFu) | (a << 24);
    renderer->SetTexture(nullptr);
    // Four vertices and six indices make two untextured triangles over the screen.
    renderer->DrawIndexedVertices(TRenderer::kDrawTriangleList, TVertexSet(m_fadeVertices, 4), m_fadeIndices, 6);
}

void Gameplay::PostDraw()
{
    if (m_broken) {
        GameWindow::PostDraw();
        return;
    }
    TRenderer* renderer = TRenderer::GetInstance();
    bool const opened = renderer->Begin2d();
    TDrawSpec const identity;
    // A minigame's dialog draws over it, post-drawn with the minigame's own spec when there is
    // one.
    if ((m_state == kStateMinigame || m_state == kStateJournalMinigame) && m_minigameDialogCallback && m_dialogs) {
        Minigame* minigame = m_state == kStateMinigame ? GetActiveMinigame() : m_journal;
        m_dialogs->Draw(identity);
        m_dialogs->PostDraw(minigame ? minigame->m_dialogSpec : identity);
    }
    if (m_currentScene)
        m_currentScene->PostDraw();
    if (m_hintPenalty)
        m_hintPenalty->Draw(identity);
    if (m_equippedInventory)
        m_equippedInventory->Draw(identity);
    if (m_hoverInventory)
        m_hoverInventory->Draw(identity);
    // The tool tips go over everything but the pointer, a tip's pop-up too.
    if (m_tutorials)
        m_tutorials->Draw();
    if (m_inventoryToolTip)
        m_inventoryToolTip->Draw();
    if (m_hintToolTip)
        m_hintToolTip->Draw();
    if (m_toolTip)
        m_toolTip->Draw();
    // During the click lock the crazy-click cursor follows the pointer, except while paused.
    if (m_state == kStateClickLock && !m_paused && m_crazyClickCursor) {
        TPoint const p = Pointer();
        m_crazyClickCursor->Draw(TDrawSpec(TVec2(static_cast<float>(p.x), static_cast<float>(p.y))));
    }
    // Paused, nothing of the scene, a minigame over it or the bar can be
    // searched: the whole screen lies under the fade's colour until play
    // goes on.
    if (m_paused)
        DrawFadeQuad(255);
    // Model portals draw after the 2D pass is closed, and the base class last.
    if (opened)
        renderer->End2d();
    if (m_modelPortals)
        m_modelPortals->Draw();
    GameWindow::PostDraw();
}

// --- Pause and resume ---

namespace {

// Calls Pause or Resume by name, so any type with both works.
template <class T>
void PauseOrResume(T& object, bool pause)
{
    if (pause)
        object.Pause();
    else
        object.Resume();
}

}  // namespace

void Gameplay::Pause()
{
    // A broken screen ignores pause and resume.
    if (!m_broken)
        SetPaused(true);
}

void Gameplay::Resume()
{
    if (!m_broken)
        SetPaused(false);
}

// Scenes are told whether they are current. m_paused is set only after the fan-out, before the
// cursor and minigame steps.
void Gameplay::SetPaused(bool pause)
{
    // Every inventory pauses or resumes.
    for (std::shared_ptr<GameplayInventory> const& inventory : m_inventories)
        PauseOrResume(*inventory, pause);
    // The current scene's music and sound effects pause with it.
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes) {
        if (pause)
            scene->Pause(scene.get() == m_currentScene);
        else
            scene->Resume(scene.get() == m_currentScene);
    }
    // On resume, an active effect with no current sound is activated afresh rather than resumed.
    for (std::shared_ptr<GameplaySound> const& sound : m_soundEffects) {
        // An active effect that has picked no sound yet starts afresh.
        if (!pause && sound->IsActive() && sound->m_effect && sound->m_effect->CurrentSound() == 0)
            sound->Activate(false);
        else
            PauseOrResume(*sound, pause);
    }
    if (m_hintPenalty)
        PauseOrResume(*m_hintPenalty, pause);
    if (m_hud)
        PauseOrResume(*m_hud, pause);
    if (m_dialogs)
        PauseOrResume(*m_dialogs, pause);
    if (m_tutorials)
        PauseOrResume(*m_tutorials, pause);
    // The hint, fade and crazy-click transforms are paused together; a missing one is skipped.
    for (TM_Transform* transform :
         {static_cast<TM_Transform*>(m_hintTransform.get()), static_cast<TM_Transform*>(m_fadeTransform.get()),
          static_cast<TM_Transform*>(m_crazyClickTransform.get())})
        if (transform)
            nbPauseTransform(pause, transform);
    if (m_itemClickSound)
        PauseOrResume(*m_itemClickSound, pause);
    if (m_hintClickSound)
        PauseOrResume(*m_hintClickSound, pause);
    // Only these five sounds with a nonzero handle are paused through the audio manager.
    if (AudioManager* audio = AudioManager::m_instance)
        for (SoundId id : {kSoundItemMiss, kSoundAreaClick, kSoundAreaHilight, kSoundAreaComplete, kSoundItemAppear})
            if (m_soundIds[id]) {
                if (pause)
                    audio->Pause(m_soundIds[id]);
                else
                    audio->Resume(m_soundIds[id]);
            }
    m_paused = pause;
    // Pausing shows the default cursor; resuming brings back the pickup cursor if an inventory is
    // carried in play and no minigame runs.
    if (pause)
        SetDefaultCursor();
    if (Minigame* minigame = GetActiveMinigame())
        PauseOrResume(*minigame, pause);
    else if (!pause && m_equippedInventory && m_state == kStatePlay)
        SetPickupCursor();
    // During the click lock the overlay's own cursor stands in while paused.
    if (m_state == kStateClickLock && m_cursorOverlay)
        m_cursorOverlay->ShowCursor(pause);
    // The journal pauses only while it is the state in charge.
    if ((m_state == kStateJournalDialog || m_state == kStateJournalMinigame) && m_journal)
        PauseOrResume(*m_journal, pause);
}
