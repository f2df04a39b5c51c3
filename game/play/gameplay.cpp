/*
 * Builds the play screen and holds its lookups and small callbacks. The constructor binds every
 * completion callback to this screen, sets up the fade overlay and the hint transform, and gives
 * the location its own Lua state. It also binds four GUI-state globals and takes the keyboard
 * focus. The destructor saves if the screen is still due to save, restores or removes the cursors,
 * then releases transforms before the objects they might call back. The static Callback* functions
 * turn a transform's `void*` context back into this screen. Some of them pass straight to a member
 * handler, and the others go to the gameplayglue functions.
 */
#include "game/play/gameplay.h"

#include "framework/adventure/gameplayanimation.h"
#include "framework/adventure/gameplayentitytables.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayitem.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaytooltip.h"
#include "framework/audio/audiomanager.h"
#include "framework/widgets/cursoroverlay.h"
#include "framework/motion/deltatime.h"
#include "framework/screens/screenutils.h"
#include "game/play/ewgameplayhud.h"
#include "game/play/gameplayglue.h"
#include "framework/core/settings.h"
#include "game/playerdata.h"
#include "nblib/script/script.h"
#include "nblib/window/windowclass.h"
#include "nblib/window/windowmanager.h"

// The factory that ClassId registers under the type name "Gameplay".
TWindow* GameplayDynamicCreate() { return new Gameplay(); }

intptr_t Gameplay::ClassId()
{
    // Registered once, on the first call.
    static intptr_t const id = nbRegisterWindowClass("Gameplay", &GameplayDynamicCreate);
    return id;
}

Gameplay::Gameplay()
    : m_itemFoundCallback{this, &CallbackItemFoundComplete},
      m_inventoryToAreaCallback{this, &CallbackInventoryToAreaCompleted},
      m_areaCompletedCallback{this, &CallbackAreaCompleted},
      m_hintCompleteCallback{this, &CallbackHintComplete},
      m_dialogCompleteCallback{this, &CallbackDialogComplete},
      m_hintHudIntroCallback{this, &CallbackHintHudIntroAnimate},
      m_hudItemAnimateCallback{this, &CallbackHudItemAnimateComplete},
      m_unequipCallback{this, &CallbackUnequipCompleted},
      m_readyToShowMinigameCallback{this, &CallbackReadyToShowMinigame},
      m_hudInventoryFadeinCallback{this, &CallbackHudInventoryFadeinCompleted},
      m_inventoryToJournalCallback{this, &CallbackInventoryToJournalCompleted},
      m_animationCompleteCallback{this, &CallbackAnimationComplete},
      m_dialogPreHideCallback{this, &CallbackDialogPreHide},
      m_minigameDialogHook{this, &CallbackShowMinigameDialog}
{
    // An iterator at end() means no minigame is running; HasActiveMinigame and GetActiveMinigame
    // test for exactly this.
    m_activeMinigame = m_minigames.end();

    // The fade overlay: a black quad over the 800 x 600 screen whose alpha
    // is set at each drawing.
    float const corners[4][2] = {{0, 0}, {800, 0}, {800, 600}, {0, 600}};
    for (int i = 0; i < 4; ++i) {
        // The corners run clockwise from the top left, matching the index list {0, 1, 2, 0, 2, 3}
        // that splits the quad into two triangles.
        m_fadeVertices[i].x = corners[i][0];
        m_fadeVertices[i].y = corners[i][1];
        m_fadeVertices[i].color.mValue = 0;
    }
    // The transform animates m_fadeSpec, whose alpha fades the screen during a scene change.
    m_fadeTransform = std::make_unique<TM_Transform2D>(m_fadeSpec);

    // The location runs in a Lua state of its own, not the GUI state.
    m_locationScript = std::make_unique<TScript>(nullptr);
    // The state is initialized before the loader runs the location's script in it.
    m_locationScript->LuaInit();

    if (Settings* settings = Settings::m_instance) {
        auto found = settings->m_windowMap.find(str("cursoroverlay"));
        // The overlay is used only when the window map holds one of the right kind; otherwise it
        // stays null and every cursor call is skipped.
        if (found != settings->m_windowMap.end() && found->second &&
            found->second->IsKindOf(CursorOverlayController::ClassId()))
            m_cursorOverlay = static_cast<CursorOverlayController*>(found->second);
    }
    // Like the fade, the hint transform animates its own spec, m_hintSpec.
    m_hintTransform = std::make_unique<TM_Transform2D>(m_hintSpec);
    // The hint's x and y: a locus of any other size stops the streams of the
    // three hint particle systems that read it.
    m_hintLocus.m_size = 2;
    // Seeded from the current time, so random choices differ from one visit to the next.
    m_random.Seed(DeltaTime::Now());

    if (TScript* gui = nbWindowScript()) {
        lua_State* L = gui->GetState();
        // These globals let GUI scripts call into this screen; m_bindings removes them again in
        // the destructor.
        m_bindings.Register(L, "GameplayPause", this, &Gameplay::Pause);
        m_bindings.Register(L, "GameplayResume", this, &Gameplay::Resume);
        m_bindings.Register(L, "HudLeftClick", this, &Gameplay::HudLeftClick);
        m_bindings.Register(L, "HudRightClick", this, &Gameplay::HudRightClick);
    }

    AddKindFlags(kCanFocus);
    if (TWindowManager* manager = TWindowManager::GetInstance()) {
        TWindow* previous = manager->GetFocusWindow();
        manager->SetFocusWindow(this);
        // The screen takes the focus at once and is told which window held it before.
        OnSetFocus(previous);
    }
}

Gameplay::~Gameplay()
{
    // A broken load does not write a record, and OnCommand clears m_saveOnDestroy once it has
    // saved.
    if (m_saveOnDestroy && !m_broken)
        SaveGame();
    // Only the globals that still call this screen go: a newer screen built
    // before this one's deferred deletion keeps its own.
    m_bindings.RemoveAll();
    if (AudioManager* audio = AudioManager::m_instance)
        for (unsigned int id : m_soundIds)
            if (id)
                audio->Delete(id, false);
    // A load stopped early read no cursor names: nothing to put back.
    if (m_cursorOverlay) {
        // With no default name the cursor is left as it is; each named cursor this screen added is
        // removed.
        if (m_cursorDefault.length())
            m_cursorOverlay->SetCurrentCursor(m_cursorDefault);
        for (str const* name : {&m_cursorPickup, &m_cursorRollover, &m_cursorInfo})
            if (name->length())
                m_cursorOverlay->RemoveCursor(*name);
    }
    // The transforms take their animations and callbacks with them, before
    // anything they might call is gone.
    m_crazyClickTransform.reset();
    m_hintTransform.reset();
    m_fadeTransform.reset();
    m_hintPenalty.reset();
    m_dialogs.reset();
    m_tutorials.reset();
    m_toolTip.reset();
    m_hintToolTip.reset();
    m_inventoryToolTip.reset();
    m_modelPortals.reset();
    // The entity lists go after the transforms and controllers, and the location's Lua state goes
    // last.
    m_animations.clear();
    m_events.clear();
    m_soundEffects.clear();
    m_scenes.clear();
    m_inventories.clear();
    m_itemClickSound.reset();
    m_hintClickSound.reset();
    m_locationScript.reset();
}

// --- Lookups ---

GameplayScene* Gameplay::GetScene(str const& name) const { return nbFindNamed(m_scenes, name); }
GameplayEvent* Gameplay::GetEvent(str const& name) const { return nbFindNamed(m_events, name); }
GameplayInventory* Gameplay::GetInventory(str const& name) const { return nbFindNamed(m_inventories, name); }
GameplayAnimation* Gameplay::GetAnimation(str const& name) const { return nbFindNamed(m_animations, name); }

GameplayAnimation* Gameplay::GetAnimationByIndex(unsigned char index) const
{
    // A linear scan that returns the first animation with the index, or null.
    for (std::shared_ptr<GameplayAnimation> const& animation : m_animations)
        if (animation->m_index == index)
            return animation.get();
    return nullptr;
}

std::vector<GameplayItem*> Gameplay::GetItemsForInventory(GameplayInventory* inventory, bool notFoundOnly) const
{
    std::vector<GameplayItem*> items;
    // A null inventory gives an empty list.
    if (!inventory)
        return items;
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        for (std::shared_ptr<GameplayItem> const& item : scene->m_items)
            if (item->m_inventoryName == inventory->m_name && !(notFoundOnly && item->IsFound()))
                items.push_back(item.get());
    return items;
}

// Null unless a minigame is running.
Minigame* Gameplay::GetActiveMinigame() const { return HasActiveMinigame() ? m_activeMinigame->second : nullptr; }

// --- The window ---

bool Gameplay::CreateTextures()
{
    // Inventories and then scenes stop at the first failure, so the later ones are not created.
    for (std::shared_ptr<GameplayInventory> const& inventory : m_inventories)
        if (!inventory->CreateTextures())
            return false;
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        if (!scene->CreateTextures())
            return false;
    // The tool tip and the journal are both tried even if one fails, and the result is false if
    // either did.
    bool ok = !m_inventoryToolTip || m_inventoryToolTip->CreateTextures();
    if (m_journal && !m_journal->CreateTextures())
        ok = false;
    return ok;
}

void Gameplay::FadeInCompleted()
{
    GameWindow::FadeInCompleted();
    // Fills the bar without animation once the screen has faded in, unless the load broke.
    if (m_hud && !m_broken)
        m_hud->UpdateAndShiftInventory(false, 0, nullptr);
}

void Gameplay::HudLeftClick()
{
    if (!m_hud)
        return;
    // Scrolls the bar by one slot, with m_hudItemAnimateCallback called when the shift ends; the
    // right button passes -1.
    m_hud->UpdateAndShiftInventory(true, 1, &m_hudItemAnimateCallback);
    m_hudScroll = true;
}

void Gameplay::HudRightClick()
{
    if (!m_hud)
        return;
    m_hud->UpdateAndShiftInventory(true, -1, &m_hudItemAnimateCallback);
    m_hudScroll = true;
}

void Gameplay::OnCommand()
{
    // A broken screen is neither saved nor trimmed.
    if (m_broken)
        return;
    SaveGame();
    KeepOnlyCurrentScene();
    // The game was just saved, so the destructor must not write it again.
    m_saveOnDestroy = false;
}

void Gameplay::KeepOnlyCurrentScene()
{
    std::vector<std::shared_ptr<GameplayScene>> kept;
    for (std::shared_ptr<GameplayScene> const& scene : m_scenes)
        if (scene.get() == m_currentScene)
            kept.push_back(scene);
    m_scenes.swap(kept);
}

bool Gameplay::AllPartsFound() const { return gameplayglue::AllPartsFound(*this); }

bool Gameplay::HudEmpty() const { return !m_hud || m_hud->m_inventories.empty(); }

void Gameplay::PlaySound(SoundId id) const
{
    // The id must be below kSoundCount; a sound left at 0 plays nothing.
    if (m_soundIds[id])
        if (AudioManager* audio = AudioManager::m_instance)
            audio->Play(m_soundIds[id]);
}

// --- The completion callbacks ---

namespace {
// Each transform callback receives its screen as the `void*` that the constructor bound into its
// Callback.
Gameplay* Screen(void* context) { return static_cast<Gameplay*>(context); }
}  // namespace

void Gameplay::CallbackItemFoundComplete(void* c, TM_Transform* t) { Screen(c)->ItemFoundComplete(t); }
void Gameplay::CallbackDialogComplete(void* c, TM_Transform* t) { Screen(c)->DialogComplete(t); }
void Gameplay::CallbackAreaCompleted(void* c, TM_Transform* t) { Screen(c)->AreaCompleted(t); }
void Gameplay::CallbackInventoryToAreaCompleted(void* c, TM_Transform* t) { Screen(c)->InventoryToAreaCompleted(t); }
void Gameplay::CallbackFadeAwayCompleted(void* c, TM_Transform* t) { Screen(c)->FadeAwayCompleted(t); }
void Gameplay::CallbackAnimationComplete(void* c, TM_Transform* t) { Screen(c)->AnimationComplete(t); }
void Gameplay::CallbackHintToDestination(void* c, TM_Transform* t) { Screen(c)->HintToDestination(t); }
// From here on the callbacks ignore the transform and hand the screen to gameplayglue.
void Gameplay::CallbackHintHudIntroAnimate(void* c, TM_Transform*) { gameplayglue::HintHudIntroAnimate(*Screen(c)); }
void Gameplay::CallbackHudItemAnimateComplete(void* c, TM_Transform*) { gameplayglue::HudItemAnimateComplete(*Screen(c)); }
void Gameplay::CallbackUnequipCompleted(void* c, TM_Transform*) { gameplayglue::UnequipCompleted(*Screen(c)); }
void Gameplay::CallbackDialogPreHide(void* c, TM_Transform*) { gameplayglue::DialogPreHide(*Screen(c)); }
void Gameplay::CallbackCrazyClickComplete(void* c, TM_Transform*) { gameplayglue::CrazyClickComplete(*Screen(c)); }
void Gameplay::CallbackReadyToShowMinigame(void* c, TM_Transform*) { gameplayglue::ReadyToShowMinigame(*Screen(c)); }
void Gameplay::CallbackHintComplete(void* c, TM_Transform*) { gameplayglue::HintComplete(*Screen(c)); }

void Gameplay::CallbackHudInventoryFadeinCompleted(void* c, TM_Transform*)
{
    gameplayglue::HudInventoryFadeinCompleted(*Screen(c));
}

void Gameplay::CallbackInventoryToJournalCompleted(void* c, TM_Transform* t)
{
    // Unlike most glue callbacks, this one passes the transform along.
    gameplayglue::InventoryToJournalCompleted(*Screen(c), t);
}

void Gameplay::CallbackShowMinigameDialog(void* c, str const& name, Callback* done)
{
    // The minigame's dialog request is passed on with its name and the callback to run when the
    // dialog ends.
    Screen(c)->ShowMinigameDialog(name, done);
}

// Like CallbackFadeAwayCompleted, this is not bound in the constructor; it is passed directly
// where a fade is started.
void Gameplay::CallbackFadeReturnCompleted(void* c, TM_Transform*) { gameplayglue::FadeReturnCompleted(*Screen(c)); }
