// The play screen's events, the entities they name, the completion handlers
// of its own animations and the scene change.
#include <algorithm>
#include <type_traits>

#include "framework/adventure/gameplayanimation.h"
#include "framework/adventure/gameplayarea.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplaylayer.h"
#include "framework/adventure/gameplayparticle.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaysound.h"
#include "framework/audio/audiomanager.h"
#include "framework/dialogue/characterdialogcontroller.h"
#include "framework/motion/instruction.h"
#include "framework/core/logerror.h"
#include "framework/audio/playlist.h"
#include "framework/motion/transformmanager.h"
#include "framework/motion/transformsets.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/ewgameplayinventory.h"
#include "game/play/gameplay.h"
#include "game/play/gameplayhint.h"
#include "game/play/locationcheck.h"
#include "game/playerdata.h"

namespace {

// The word a report uses for an entity of the scenes.
template <class T>
char const* KindWord()
{
    // Each instantiation is resolved by its type alone, so it returns one fixed word; any type
    // other than the four listed gives "entity". For example, FindEntity<GameplayParticle> reports
    // "particle effect".
    if (std::is_same<T, GameplayArea>::value)
        return "area";
    if (std::is_same<T, GameplayItem>::value)
        return "item";
    if (std::is_same<T, GameplayLayer>::value)
        return "layer";
    if (std::is_same<T, GameplayParticle>::value)
        return "particle effect";
    return "entity";
}

// A name no entry of the location holds, used: the end of the game, with
// what the load check said of the name when it saw it.
void FatalName(char const* kind, str const& name)
{
    // The load check keeps one report per name it saw. A report written at load time is preferred;
    // otherwise a message is built from the checked script's name, the kind word and the name.
    LocationCheckedNames const& checked = nbLocationCheckedNames();
    auto const found = checked.reports.find(std::string(name.c_str()));
    str const message = found != checked.reports.end()
                            ? found->second
                            : str::getFormatted("%s: %s \"%s\" is not in the location", checked.script.c_str(), kind,
                                                name.c_str());
    LogError(message.c_str(), str(__FILE__), __LINE__, true);
}

// An inventory whose completion goes into the journal: the journal itself
// (exact name) or a page or piece of it (searched inside the name, case
// ignored).
bool IsJournalType(str const& name)
{
    // The journal itself must match this exact name. Pages and pieces only need to contain one of
    // the parts below, in any case, so "Inventory_JournalPage_03" counts as a journal type.
    if (name == str("inventory_grampsjournal"))
        return true;
    for (char const* part : {"inventory_journalpage", "inventory_journalpiece", "inventory_letterpage"})
        if (name.find(str(part), str::kNoCase) != str::npos)
            return true;
    return false;
}

}  // namespace

// Scenes are searched in order, and the first scene whose getter returns the name wins. A name
// held by no scene is reported through FatalName, and nullptr is returned after that report.
template <class T>
T* Gameplay::FindEntity(str const& name, T* (GameplayScene::*get)(str const&) const) const
{
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        if (T* entity = (scene.get()->*get)(name))
            return entity;
    FatalName(KindWord<T>(), name);
    return nullptr;
}

// The call goes through a GameplayEntity member, so T must derive from GameplayEntity. When the
// name is missing, FindEntity has already reported it and nothing is called.
template <class T>
void Gameplay::EntityCall(str const& name, T* (GameplayScene::*get)(str const&) const,
                          void (GameplayEntity::*call)(bool), bool fade) const
{
    if (T* entity = FindEntity(name, get))
        (entity->*call)(fade);
}

// --- The entity operations: the entities take the opposite flag (fade) ---

void Gameplay::ActivateArea(str const& name, bool immediate)
{
    // Passing immediate as true hands the entity fade=false. A scripted "activate now" therefore
    // shows the area at once, while the default fades it in.
    EntityCall(name, &GameplayScene::GetArea, &GameplayEntity::Activate, !immediate);
}

void Gameplay::DeactivateArea(str const& name, bool immediate)
{
    EntityCall(name, &GameplayScene::GetArea, &GameplayEntity::Deactivate, !immediate);
}

void Gameplay::MakeAreaVisible(str const& name, bool immediate)
{
    EntityCall(name, &GameplayScene::GetArea, &GameplayEntity::SetVisible, !immediate);
}

// This does not go through EntityCall, because Complete takes whether the area belongs to the
// scene on screen, and here it gets no completion callback. Only the first scene that holds the
// name is completed.
void Gameplay::CompleteArea(str const& name)
{
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        if (GameplayArea* area = scene->GetArea(name)) {
            area->Complete(scene.get() == m_currentScene, nullptr);
            return;
        }
    FatalName("area", name);
}

void Gameplay::ActivateItem(str const& name, bool immediate)
{
    EntityCall(name, &GameplayScene::GetItem, &GameplayEntity::Activate, !immediate);
}

void Gameplay::ActivateLayer(str const& name, bool immediate)
{
    EntityCall(name, &GameplayScene::GetLayer, &GameplayEntity::Activate, !immediate);
}

void Gameplay::DeactivateLayer(str const& name, bool immediate)
{
    EntityCall(name, &GameplayScene::GetLayer, &GameplayEntity::Deactivate, !immediate);
}

void Gameplay::ActivateParticles(str const& name, bool immediate)
{
    EntityCall(name, &GameplayScene::GetParticle, &GameplayEntity::Activate, !immediate);
}

void Gameplay::DeactivateParticles(str const& name, bool immediate)
{
    EntityCall(name, &GameplayScene::GetParticle, &GameplayEntity::Deactivate, !immediate);
}

// Both forward to SwitchSound, which picks the direction from its flag.
void Gameplay::ActivateSound(str const& name) { SwitchSound(name, true); }
void Gameplay::DeactivateSound(str const& name) { SwitchSound(name, false); }

// Sounds take no immediate flag. The search stops at the first match, and each scene's
// ActivateSound or DeactivateSound reports whether that scene held the name.
void Gameplay::SwitchSound(str const& name, bool on)
{
    // The play screen's own effects first, then the scenes'.
    for (std::shared_ptr<GameplaySound> const& sound : m_soundEffects)
        if (sound->m_name == name) {
            // The flag here is passed as false directly, with none of the inversion the entity
            // operations use.
            if (on)
                sound->Activate(false);
            else
                sound->Deactivate(false);
            return;
        }
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        if (on ? scene->ActivateSound(name) : scene->DeactivateSound(name))
            return;
    FatalName("sound", name);
}

void Gameplay::ActivateInventory(str const& name)
{
    // Without a HUD nothing is queued. An inventory the HUD already holds is skipped, so repeated
    // events never add it twice.
    if (!m_hud || m_hud->HasInventory(name))
        return;
    // It is only queued here; ProcessNewInventory, called near the end of ActivateEvent, brings
    // the queued inventories in.
    if (GameplayInventory* inventory = GetInventory(name))
        m_hud->m_newInventories.push_back(inventory);
}

// --- Events ---

bool Gameplay::ActivateEvent(str const& name, bool immediate, bool skipPreAnimations)
{
    // An unknown event returns false, which callers read as "nothing happened".
    GameplayEvent* e = GetEvent(name);
    if (!e)
        return false;
    // The pre-animations replace the pending list, and the event's own steps wait. They run on a
    // later call that passes skipPreAnimations as true, as AnimationComplete does.
    if (!skipPreAnimations && !e->m_preAnimations.empty()) {
        m_pendingAnimations = e->m_preAnimations;
        return true;
    }
    // A minigame name that is not among the built minigames makes the whole event do nothing and
    // return false. A minigame that is already completed falls through, and the event's remaining
    // steps run.
    if (e->m_minigame.length()) {
        auto found = m_minigames.find(e->m_minigame);
        if (found == m_minigames.end())
            return false;
        Minigame* minigame = found->second;
        // A name whose script built no minigame window plays on as if the
        // minigame had been completed: nothing may start a null one.
        if (minigame && !minigame->m_completed) {
            // Keeping the iterator is what HasActiveMinigame sees. The event's other lists are not
            // applied on this call.
            m_activeMinigame = found;
            return true;
        }
    }
    for (str const& animation : e->m_animations)
        ActivateAnimation(animation);
    // The post-animations overwrite whatever was pending, including a list stored by an earlier
    // pre-animation call.
    m_pendingAnimations = e->m_postAnimations;

    // This records whether the event changed anything. A non-empty list counts even if its names
    // turn out to be unknown, because those names end in FatalName.
    bool did = false;
    // This is a generic lambda, so each list can pass its own closure.
    auto each = [&did](std::vector<str> const& list, auto&& f) {
        if (!list.empty())
            did = true;
        for (str const& n : list)
            f(n);
    };
    // The lists are applied in a fixed order. Areas are activated, shown and completed before
    // inventories, and area deactivation comes after the layers and particles.
    each(e->m_areasToActivate, [&](str const& n) { ActivateArea(n, immediate); });
    each(e->m_areasToMakeVisible, [&](str const& n) { MakeAreaVisible(n, immediate); });
    each(e->m_areasToComplete, [&](str const& n) { CompleteArea(n); });
    each(e->m_inventory, [&](str const& n) { ActivateInventory(n); });
    // New inventories also bring out their pieces. If the event lists "inventory_key", every item
    // in every scene whose m_inventoryName is "inventory_key" is activated.
    if (!e->m_inventory.empty())
        for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
            for (std::shared_ptr<GameplayItem> const& item : scene->m_items)
                if (std::find(e->m_inventory.begin(), e->m_inventory.end(), item->m_inventoryName) !=
                    e->m_inventory.end())
                    ActivateItem(item->m_name, immediate);
    each(e->m_layersToActivate, [&](str const& n) { ActivateLayer(n, immediate); });
    each(e->m_layersToDeactivate, [&](str const& n) { DeactivateLayer(n, immediate); });
    each(e->m_particlesToActivate, [&](str const& n) { ActivateParticles(n, immediate); });
    each(e->m_particlesToDeactivate, [&](str const& n) { DeactivateParticles(n, immediate); });
    each(e->m_areasToDeactivate, [&](str const& n) { DeactivateArea(n, immediate); });
    each(e->m_soundsToActivate, [&](str const& n) { ActivateSound(n); });
    each(e->m_soundsToDeactivate, [&](str const& n) { DeactivateSound(n); });

    // The HUD is disabled and the state set to busy only when the HUD reports new inventory and
    // the change is not immediate. The fade-in callback handed over here is what follows that
    // fade.
    if (m_hud && m_hud->ProcessNewInventory(!immediate, &m_hudInventoryFadeinCallback) && !immediate) {
        m_hud->EnableInventory(false, true);
        m_state = kStateBusy;
        PlaySound(kSoundItemAppear);
        did = true;
    }
    // An action that names a scene switches to it; any other name leaves the location. ShowScene
    // ignores the request unless the state is play, choose-hint or tutorial.
    if (e->m_action.length()) {
        did = true;
        if (GetScene(e->m_action)) {
            ShowScene(e->m_action);
        } else {
            LeaveLocation();
        }
    }
    PlayerData* player = PlayerData::m_instance;
    // A dialog is only recorded, never shown here, and only while the player's full character
    // dialog state is on.
    if (player && player->GetFullCharacterDialogState() && e->m_dialog.length()) {
        m_pendingDialog = e->m_dialog;
        did = true;
    }
    return did;
}

// --- Animations ---

void Gameplay::ActivateAnimation(str const& name)
{
    // An unknown animation name ends the game through FatalName.
    GameplayAnimation* a = GetAnimation(name);
    if (!a) {
        FatalName("animation", name);
        return;
    }
    // The current scene is checked first, so an animation whose layer is on screen plays at once.
    GameplayLayer* layer = m_currentScene ? m_currentScene->GetLayer(a->m_layer) : nullptr;
    if (!layer) {
        // Its layer lives in a scene not shown: it plays when that scene is
        // entered.
        for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
            if (scene->GetLayer(a->m_layer)) {
                // Queued by index, it is replayed by FadeAwayCompleted when that scene becomes
                // current. A layer that no scene holds drops the animation without any report.
                scene->m_queuedAnimations.push_back(a->m_index);
                return;
            }
        return;
    }
    // A hidden layer is switched on, with fade=false, so the animation runs on a visible bitmap.
    if (!layer->IsActive())
        layer->Activate(false);
    // Only animations flagged with m_callback put the screen in the animation state and report to
    // AnimationComplete. The others run without any completion handler.
    if (a->m_callback) {
        m_state = kStateAnimation;
        a->ApplyAnimation(layer->m_bitmap, &m_animationCompleteCallback, false);
    } else {
        a->ApplyAnimation(layer->m_bitmap, nullptr, false);
    }
    // m_currentScene is non-null here, because the layer was found through it.
    for (str const& sound : a->m_soundsToActivate)
        m_currentScene->ActivateSound(sound);
    for (str const& sound : a->m_soundsToDeactivate)
        m_currentScene->DeactivateSound(sound);
    AddAnimationToCompletedQueue(a);
}

// The index moves to the end of the list. For example, [3,5,7] becomes [3,7,5] when animation 5
// starts again, so each index appears once, in order of its latest start.
void Gameplay::AddAnimationToCompletedQueue(GameplayAnimation* animation)
{
    auto& list = m_completedAnimations;
    list.erase(std::remove(list.begin(), list.end(), animation->m_index), list.end());
    list.push_back(animation->m_index);
}

void Gameplay::AnimationComplete(TM_Transform*)
{
    // One pass over all animations notes whether any is running and keeps the last one found
    // finishing.
    bool running = false;
    GameplayAnimation* finishing = nullptr;
    for (std::shared_ptr<GameplayAnimation> const& animation : m_animations) {
        if (animation->m_state == GameplayAnimation::kRunning)
            running = true;
        else if (animation->m_state == GameplayAnimation::kFinishing)
            finishing = animation.get();
    }
    if (finishing) {
        // A copy is taken, so the chained names stay fixed while ActivateAnimation starts them.
        std::vector<str> const next = finishing->m_nextAnimations;
        for (str const& name : next)
            ActivateAnimation(name);
        // While chained animations started or others still run, this returns, and a later
        // completion continues the work.
        if (!next.empty() || running)
            return;
    } else if (running) {
        return;
    }
    if (m_state == kStateAnimation)
        m_state = kStatePlay;
    // The selected area being incomplete decides the branch. Without a selected area, or once it
    // is complete, only a pending event is run.
    bool const areaComplete = m_selectedArea && (m_selectedArea->m_flags & GameplayArea::kComplete);
    if (!m_selectedArea || areaComplete) {
        if (m_pendingEvent.length()) {
            // The pending event is copied and cleared before it runs, so a completion that arrives
            // during it cannot start it again.
            str const name = m_pendingEvent;
            m_pendingEvent = str();
            ActivateEvent(name, false, true);
        } else if (m_selectedArea) {
            m_state = kStateBusy;
        }
    } else {
        // Here m_pendingEvent is run with its pre-animations skipped, and it is not cleared before
        // the call.
        ActivateEvent(m_pendingEvent, false, true);
        // With a minigame, the completion particles play first, and the minigame waits for
        // m_readyToShowMinigameCallback.
        if (HasActiveMinigame()) {
            m_selectedArea->ShowCompleteParticles(&m_readyToShowMinigameCallback);
            PlaySound(kSoundAreaComplete);
            m_state = kStateBusy;
            m_equippedInventory = nullptr;
        } else {
            // The event may have completed the area itself.
            PlaySound(kSoundAreaComplete);
            m_equippedInventory = nullptr;
            m_pendingEvent = str();
            CompleteSelectedArea(m_selectedArea);
        }
    }
    // Every path that gets past the early returns saves the game data.
    UpdateSavedGameData(false);
}

// --- Completion handlers ---

void Gameplay::ItemFoundComplete(TM_Transform*)
{
    // With no item recorded, a stray completion does nothing.
    if (!m_lastFoundItem)
        return;
    GameplayInventory* inventory = GetInventory(m_lastFoundItem->m_inventoryName);
    if (m_hud) {
        m_hud->ActivateInventoryPart(m_lastFoundItem);
        m_hud->EnableInventory(true, true);
        if (m_hud->m_hint)
            m_hud->m_hint->DecreaseHintTime();
    }
    m_state = kStatePlay;
    // While the inventory is still missing pieces, the found item is only saved and cleared.
    if (!inventory || !inventory->IsComplete()) {
        UpdateSavedGameData(false);
        m_lastFoundItem = nullptr;
        return;
    }
    // A completed inventory's event becomes pending, even when the inventory is not a journal
    // type.
    m_pendingEvent = inventory->m_eventName;
    if (!IsJournalType(inventory->m_name)) {
        UpdateSavedGameData(false);
        m_lastFoundItem = nullptr;
        return;
    }
    // The cast relies on every journal-type inventory being an EWGameplayInventory.
    str const entry = static_cast<EWGameplayInventory*>(inventory)->m_journalEntry;
    GameplayEvent* event = GetEvent(m_pendingEvent);
    // The event's dialog plays once. It is cleared from the event, so a later completion takes the
    // journal branch.
    if (event && event->m_dialog.length()) {
        m_hoverInventory = inventory;
        if (m_hud)
            m_hud->SendInventoryToHover(inventory, m_inventoryHoverPosition);
        str const dialog = event->m_dialog;
        event->m_dialog = str();
        ShowDialog(dialog, &m_dialogPreHideCallback);
    } else {
        // Without a dialog, the inventory flies to the journal. The state stays busy and the
        // inventory stays equipped until that callback.
        if (m_hud)
            m_hud->SendInventoryToJournal(inventory, &m_inventoryToJournalCallback);
        m_state = kStateBusy;
        m_equippedInventory = inventory;
        if (m_hud)
            m_hud->EnableInventory(false, true);
    }
    // An empty journal entry is not recorded.
    if (entry.length())
        m_journalEntries.push_back(entry);
    m_lastFoundItem = nullptr;
}

void Gameplay::InventoryToAreaCompleted(TM_Transform*)
{
    // Both an equipped inventory and a selected area are required; otherwise the completion is
    // ignored.
    if (!m_equippedInventory || !m_selectedArea)
        return;
    // The name is copied before Deactivate, and it is then used both for the event lookup and for
    // InventoryUsed.
    str const inventoryName = m_equippedInventory->m_name;
    str const event = m_selectedArea->GetEventForInventory(inventoryName);
    m_equippedInventory->Deactivate();
    ActivateEvent(event, false, false);
    m_selectedArea->InventoryUsed(inventoryName);
    if (!HasActiveMinigame()) {
        GameplayEvent* e = GetEvent(event);
        // When the event's pre-animations were stored, the event is kept pending.
        // AnimationComplete later runs it with skipPreAnimations true, and the area completes
        // there.
        if (!m_pendingAnimations.empty() && e && !e->m_preAnimations.empty()) {
            m_pendingEvent = event;
            if (m_state == kStateBusy)
                m_state = kStatePlay;
            UpdateSavedGameData(false);
            return;
        }
        PlaySound(kSoundAreaComplete);
        CompleteSelectedArea(m_selectedArea);
    } else {
        // A started minigame delays the area's completion. The particles call
        // m_readyToShowMinigameCallback, and the event stays pending.
        m_selectedArea->ShowCompleteParticles(&m_readyToShowMinigameCallback);
        PlaySound(kSoundAreaComplete);
        m_state = kStateBusy;
        m_pendingEvent = event;
    }
    m_equippedInventory = nullptr;
}

void Gameplay::CompleteSelectedArea(GameplayArea* area)
{
    // The flag is read before Complete, which may set it. For an area that was already complete,
    // or a null one, AreaCompleted is called here directly.
    bool const alreadyComplete = !area || (area->m_flags & GameplayArea::kComplete);
    if (area)
        area->Complete(true, &m_areaCompletedCallback);
    if (alreadyComplete)
        AreaCompleted(nullptr);
}

void Gameplay::AreaCompleted(TM_Transform*)
{
    // The state and HUD are left alone while an animation holds the screen, but the selected area
    // is always cleared.
    if (m_state != kStateAnimation) {
        m_state = kStatePlay;
        if (m_hud)
            m_hud->EnableHud(true);
        UpdateSavedGameData(false);
    }
    m_selectedArea = nullptr;
    // A finished level or a dialog still waiting stops the completion check.
    if (m_levelComplete || m_pendingDialog.length())
        return;
    FinishIfAllFound();
}

void Gameplay::DialogComplete(TM_Transform* transform)
{
    // The minigame's callback is one-shot. It is cleared before the call, so a re-entrant
    // completion falls through to the normal path.
    if (m_minigameDialogCallback) {
        Callback* done = m_minigameDialogCallback;
        m_minigameDialogCallback = nullptr;
        done->Call(transform);
        return;
    }
    // While an inventory is still moving, the completion waits for that hand-off.
    if (m_levelComplete || m_equippedInventory)
        return;
    // Finishing the location takes over; the normal play state is not restored.
    if (FinishIfAllFound()) {
        UpdateSavedGameData(false);
        return;
    }
    m_state = kStatePlay;
    if (m_hud)
        m_hud->EnableInventory(true, true);
    // This undoes ShowDialog's fade, bringing the playlist from the dialog volume back to full.
    SetPlaylistFade(m_volumePlaylistDialogFade, 1.0f);
    UpdateSavedGameData(false);
}

void Gameplay::SetPlaylistFade(float from, float to)
{
    // Nothing fades when there is no current scene or playlist.
    if (m_currentScene && m_currentScene->m_playlist)
        m_currentScene->m_playlist->Fade(from, to, m_timePlaylistDialogFade);
}

void Gameplay::ShowDialog(str const& name, Callback* preHide)
{
    // The dialog, the disabled inventory, the dialog state and the lowered playlist are all undone
    // in DialogComplete.
    if (m_dialogs)
        m_dialogs->ShowDialog(name, &m_dialogCompleteCallback, str(), preHide);
    if (m_hud)
        m_hud->EnableInventory(false, true);
    m_state = kStateDialog;
    SetPlaylistFade(1.0f, m_volumePlaylistDialogFade);
}

void Gameplay::ShowMinigameDialog(str const& name, Callback* done)
{
    if (m_dialogs) {
        // A pending dialog plays first, with the minigame's dialog name passed on as its
        // follow-up. Either way the pending dialog is cleared, and done waits for DialogComplete.
        if (m_pendingDialog.length())
            m_dialogs->ShowDialog(m_pendingDialog, &m_dialogCompleteCallback, name, nullptr);
        else
            m_dialogs->ShowDialog(name, &m_dialogCompleteCallback, str(), nullptr);
    }
    m_pendingDialog = str();
    m_minigameDialogCallback = done;
}

// --- The scene change ---

void Gameplay::FadeTransform(float from, float to, void (*done)(void*, TM_Transform*))
{
    // One TM_Alpha built from m_sceneTransition and the two end values runs on the fade overlay,
    // and done is called with this once the set ends.
    nbRunSet(*m_fadeTransform, {new TM_Alpha(m_sceneTransition, to, from, 0, TM_Instruction::ms_introOutro, true)},
             done, this);
}

void Gameplay::ShowScene(str name)
{
    // Requests made in any other state, such as during an animation, a dialog or another scene
    // change, are dropped.
    if (m_state != kStatePlay && m_state != kStateChooseHint && m_state != kStateTutorial)
        return;
    m_pendingScene = name;
    m_state = kStateSceneChange;
    // The first scene of a visit comes out of black: from a clear overlay
    // it would show, go black and come back.
    bool const first = !m_currentScene;
    // Setting the overlay to 1 and then fading from 1 to 1 keeps the screen covered for the length
    // of a transition.
    if (first)
        m_fadeTransform->SetAlpha(1.0f);
    // On later changes the overlay goes from 0 to 1, covering the old scene before the swap.
    FadeTransform(first ? 1.0f : 0.0f, 1.0f, &CallbackFadeAwayCompleted);
    if (first) {
        m_currentScene = GetScene(name);
        if (m_currentScene)
            m_currentScene->FadeIn(nullptr);
    } else {
        // The old scene fades out toward the new one, and the selection is dropped, because its
        // area belongs to the scene being left.
        m_currentScene->FadeOut(GetScene(name));
        m_selectedArea = nullptr;
    }
}

void Gameplay::FadeAwayCompleted(TM_Transform*)
{
    // The overlay clears while the next scene fades in from the one before it.
    FadeTransform(1.0f, 0.0f, &CallbackFadeReturnCompleted);
    if (GameplayScene* next = GetScene(m_pendingScene)) {
        next->FadeIn(m_currentScene);
        m_currentScene = next;
        // A scene's dialog is taken once into the pending dialog, so re-entering the scene does
        // not show it again.
        if (next->m_dialog.length()) {
            m_pendingDialog = next->m_dialog;
            next->m_dialog = str();
        }
    }
    m_pendingScene = str();
    // Queued animations are replayed oldest first. Each is removed before it plays, and its layer
    // is now in the current scene, so it is not queued again.
    while (m_currentScene && !m_currentScene->m_queuedAnimations.empty()) {
        unsigned char const index = m_currentScene->m_queuedAnimations.front();
        m_currentScene->m_queuedAnimations.erase(m_currentScene->m_queuedAnimations.begin());
        if (GameplayAnimation* animation = GetAnimationByIndex(index))
            ActivateAnimation(animation->m_name);
    }
}
