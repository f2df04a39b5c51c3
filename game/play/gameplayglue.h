// The play screen's glue: what its static completion callbacks do once an
// animation, a dialogue or the display's bar has finished. Each takes the
// screen (whose members carry the names the play screen gives them: the
// click state, the display, the selected and hover inventories, the journal
// flight's Callback, the pending event, the scroll and show-areas flags, the
// cursor overlay and the active minigame) and works through it and its
// display, so the screen's static Callback functions are one line each:
//
//     void Gameplay::CallbackHintComplete(void* c, TM_Transform*)
//     { gameplayglue::HintComplete(*static_cast<Gameplay*>(c)); }
//
// A screen without a display (its load stopped early) skips the display's
// part of each step and does the rest.
#pragma once

#include "framework/widgets/cursoroverlay.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/gameplay.h"
#include "game/minigames/minigame.h"

namespace gameplayglue {

// The display has laid out the hintable inventories: the player chooses.
template <class Screen>
void HintHudIntroAnimate(Screen& screen)
{
    screen.m_state = Gameplay::kStateChooseHint;
}

// The bar has finished scrolling: its inventories take clicks again.
template <class Screen>
void HudItemAnimateComplete(Screen& screen)
{
    screen.m_hudScroll = false;
}

// The equipped inventory is home again.
template <class Screen>
void UnequipCompleted(Screen& screen)
{
    screen.m_state = Gameplay::kStatePlay;
    screen.m_equippedInventory = nullptr;
    if (screen.m_hud)
        screen.m_hud->EnableHud(true);
}

// The click lock is over: the game's pointer comes back.
template <class Screen>
void CrazyClickComplete(Screen& screen)
{
    screen.m_state = Gameplay::kStatePlay;
    if (screen.m_cursorOverlay)
        screen.m_cursorOverlay->ShowCursor(true);
    if (screen.m_hud)
        screen.m_hud->EnableHud(true);
}

// The way to the minigame is clear: it starts and the display stands down.
// Without a minigame (one that was left out at load) the state is still the
// minigame's, and the poll hands back to play.
template <class Screen>
void ReadyToShowMinigame(Screen& screen)
{
    screen.m_state = Gameplay::kStateMinigame;
    if (Minigame* minigame = screen.GetActiveMinigame())
        minigame->StartMinigame();
    if (screen.m_hud)
        screen.m_hud->EnableHud(false);
}

// A new inventory has faded into the bar. Only the busy state ends here.
template <class Screen>
void HudInventoryFadeinCompleted(Screen& screen)
{
    if (screen.m_hud)
        screen.m_hud->EnableInventory(true, true);
    if (screen.m_state == Gameplay::kStateBusy)
        screen.m_state = Gameplay::kStatePlay;
    screen.UpdateSavedGameData(false);
}

template <class Screen>
void HintComplete(Screen& screen)
{
    screen.m_state = Gameplay::kStatePlay;
    screen.SetDefaultCursor();
    if (screen.m_hud)
        screen.m_hud->EnableHud(true);
    screen.UpdateSavedGameData(false);
}

// Just before an event's dialogue goes: the hovering inventory flies into
// the journal and is the selected one until it arrives.
template <class Screen>
void DialogPreHide(Screen& screen)
{
    if (screen.m_hud)
        screen.m_hud->SendInventoryToJournal(screen.m_hoverInventory, &screen.m_inventoryToJournalCallback);
    screen.m_equippedInventory = screen.m_hoverInventory;
    screen.m_hoverInventory = nullptr;
}

template <class Screen>
void InventoryToJournalCompleted(Screen& screen, TM_Transform* transform)
{
    screen.m_state = Gameplay::kStatePlay;
    screen.m_equippedInventory = nullptr;
    if (screen.m_hud) {
        screen.m_hud->InventoryToJournalComplete(transform);
        screen.m_hud->EnableInventory(true, true);
    }
    screen.UpdateSavedGameData(false);
}

// Every item part of the location found: the display's counters agree.
template <class Screen>
bool AllPartsFound(Screen const& screen)
{
    return screen.m_hud && screen.m_hud->m_partsFound == screen.m_hud->m_totalItemParts;
}

// The scene has faded back in. An animation that runs keeps its state; with
// nothing pending and every part found, the journal puzzle follows.
template <class Screen>
void FadeReturnCompleted(Screen& screen)
{
    screen.m_showAreas = true;
    if (screen.m_state != Gameplay::kStateAnimation)
        screen.m_state = Gameplay::kStatePlay;
    screen.UpdateSavedGameData(false);
    if (screen.m_pendingEvent.length() == 0 && AllPartsFound(screen))
        screen.ShowJournalMinigame();
}

}  // namespace gameplayglue
