// game/play: the play screen (this file) with its frame step, events, hints,
// tutorials, completion and saved record, and its HUD parts.
//
// Gameplay: the play screen (window type "Gameplay"). One play screen lives
// for one visit to one location: it runs the location's script in a Lua
// state of its own, builds the scenes, inventories, events, animations,
// dialogues, tool tips, tutorials, sounds and minigames from it and from its
// window description, and then plays the location.
//
// A click is never acted on when it arrives: OnMouseDown only records it,
// and the next frame step runs the click state machine (the state member,
// 0 to 12 below). Events, animations, dialogues and the scene change move
// the state on through completion callbacks.
//
// The sources: gameplay.cpp (construction, lookups, the small callbacks),
// gameplayload.cpp (the location loader), gameplayframe.cpp (input, frame
// step, drawing, pause), gameplayevents.cpp (events, completion handlers,
// the scene change).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/screens/gamewindow.h"
#include "framework/screens/particlefunctions.h"
#include "framework/motion/transform.h"
#include "game/minigames/minigame.h"
#include "game/minigames/minigamejournal.h"
#include "nblib/base/random.h"
#include "nblib/base/str.h"
#include "nblib/base/vec.h"
#include "nblib/render/drawspec.h"
#include "nblib/script/luabind.h"

class CharacterDialogController;
class CursorOverlay;
class CursorOverlayController;
class EWGameplayHud;
class GameplayAnimation;
class GameplayArea;
class GameplayEntity;
class GameplayEvent;
class GameplayHintPenalty;
class GameplayInventory;
class GameplayItem;
class GameplayScene;
class GameplaySound;
class GameplayToolTip;
class GameplayTutorialController;
class ModelPortalController;
class SoundEffect;
class TLuaTable;
class TScript;
class ToolTip;

TWindow* GameplayDynamicCreate();

class Gameplay : public GameWindow {
public:
    // The play screen states.
    enum State : unsigned int {
        kStatePlay = 0,
        kStateDialog = 1,
        kStateBusy = 2,
        kStateSceneChange = 3,
        kStateHint = 4,
        kStateMinigame = 5,
        kStateChooseHint = 6,
        kStateHintSelectIntro = 7,
        kStateJournalDialog = 8,
        kStateJournalMinigame = 9,
        kStateTutorial = 10,
        kStateAnimation = 11,
        kStateClickLock = 12,
    };
    // The sound ids, in the order of the style's "audio" names.
    enum SoundId {
        kSoundItemMiss,
        kSoundItemAppear,
        kSoundItemHover,
        kSoundItemDrop,
        kSoundAreaClick,
        kSoundAreaHilight,
        kSoundAreaComplete,
        kSoundCrazyClick,
        kSoundJournalClick,
        kSoundCount
    };

    Gameplay();
    ~Gameplay() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "Gameplay"; }
    bool IsKindOf(intptr_t id) const override
    {
        return id == ClassId() || id == GameWindow::ClassId() || id == TWindow::ClassId();
    }

    // --- The window ---
    void PostChildrenInit(TWindowStyle& style) override;
    void Draw() override;
    void PostDraw() override;
    void DrawFadeQuad(unsigned int alpha);
    bool OnMessage(TMessage* message) override;
    bool OnTaskAnimate() override;
    bool OnMouseDown(TPoint const& point) override;
    bool OnMouseMove(TPoint const& point) override;
    bool OnKeyDown(char, unsigned int) override { return false; }
    void OnPause() override { Pause(); }
    void OnResume() override { Resume(); }
    void OnCommand() override;
    bool CreateTextures() override;
    void FadeInCompleted() override;

    void Pause();
    void Resume();
    void HudLeftClick();
    void HudRightClick();

    // --- Lookups: the first match in list order, or null ---
    GameplayScene* GetScene(str const& name) const;
    GameplayEvent* GetEvent(str const& name) const;
    GameplayInventory* GetInventory(str const& name) const;
    GameplayAnimation* GetAnimation(str const& name) const;
    GameplayAnimation* GetAnimationByIndex(unsigned char index) const;
    std::vector<GameplayItem*> GetItemsForInventory(GameplayInventory* inventory, bool notFoundOnly) const;

    // --- Events and the entities they name (a name that matches nothing is fatal) ---
    void ActivateArea(str const& name, bool immediate);
    void DeactivateArea(str const& name, bool immediate);
    void MakeAreaVisible(str const& name, bool immediate);
    void CompleteArea(str const& name);
    void ActivateItem(str const& name, bool immediate);
    void ActivateLayer(str const& name, bool immediate);
    void DeactivateLayer(str const& name, bool immediate);
    void ActivateParticles(str const& name, bool immediate);
    void DeactivateParticles(str const& name, bool immediate);
    void ActivateSound(str const& name);
    void DeactivateSound(str const& name);
    void ActivateInventory(str const& name);
    bool ActivateEvent(str const& name, bool immediate, bool skipPreAnimations);
    void ActivateAnimation(str const& name);
    void AddAnimationToCompletedQueue(GameplayAnimation* animation);

    // --- Completion handlers ---
    void ItemFoundComplete(TM_Transform* transform);
    void InventoryToAreaCompleted(TM_Transform* transform);
    void AreaCompleted(TM_Transform* transform);
    // The selected area's animated completion, ending in AreaCompleted. An
    // area an event completed already (or none) brings no callback: its end
    // runs at once, or the screen would wait in its busy state for good.
    void CompleteSelectedArea(GameplayArea* area);
    void DialogComplete(TM_Transform* transform);
    void AnimationComplete(TM_Transform* transform);
    void FadeAwayCompleted(TM_Transform* transform);
    void HintToDestination(TM_Transform* transform);

    // --- Scene change and dialogues ---
    void ShowScene(str name);
    void ShowDialog(str const& name, Callback* preHide);
    void ShowMinigameDialog(str const& name, Callback* done);

    // --- The saved game record (gameplayrecord.cpp) ---
    void UpdateSavedGameData(bool timeOnly);
    bool LoadGame();
    void SaveGame();
    // Writes a rebuilt record to the profile once kRecordWriteInterval ms of
    // play have passed since the last write, so a crash loses little.
    void SaveGameWhenDue(unsigned int elapsed);
    static constexpr unsigned int kRecordWriteInterval = 5000;

    // --- Completion and hand-offs (gameplaycompletion.cpp) ---
    void LevelComplete();
    bool ShowJournalMinigame();
    void ShowJournalDialog();
    void ApplyMinigameCompletionBonus();
    // An event's action names no scene: on to the next location's map.
    void LeaveLocation();

    // --- Hints (gameplayhints.cpp) ---
    bool IsInventoryHintable(GameplayInventory* inventory);
    bool HasHintableInventory();
    std::vector<GameplayInventory*> GetHintableInventory();
    void ShowHint(GameplayInventory* inventory, bool penalty);
    void ShowHintSelect();
    void ShowHintMini();

    // --- Tutorials, cursors and the click lock (gameplaytutorials.cpp) ---
    // A find: the item flies to its inventory, which the display scrolls to.
    void FindItem(GameplayItem* item);
    // The carried inventory used on the area: it flies there and leaves
    // the display.
    void UseInventoryOn(GameplayArea* area);
    bool CheckForTutorials();
    void UpdateTutorials(TPoint const& pointer, str& toolTip);
    void StartCrazyClick();
    void SetDefaultCursor();
    void SetPickupCursor();
    void SetRolloverCursor();
    void SetInfoCursor();
    void SetPortalCursor(GameplayArea* area);
    void SetHintCursor();

    // --- The completion callbacks ---
    static void CallbackItemFoundComplete(void* context, TM_Transform* transform);
    static void CallbackDialogComplete(void* context, TM_Transform* transform);
    static void CallbackAreaCompleted(void* context, TM_Transform* transform);
    static void CallbackInventoryToAreaCompleted(void* context, TM_Transform* transform);
    static void CallbackFadeAwayCompleted(void* context, TM_Transform* transform);
    static void CallbackFadeReturnCompleted(void* context, TM_Transform* transform);
    static void CallbackAnimationComplete(void* context, TM_Transform* transform);
    static void CallbackHintToDestination(void* context, TM_Transform* transform);
    static void CallbackHintHudIntroAnimate(void* context, TM_Transform* transform);
    static void CallbackHudItemAnimateComplete(void* context, TM_Transform* transform);
    static void CallbackUnequipCompleted(void* context, TM_Transform* transform);
    static void CallbackDialogPreHide(void* context, TM_Transform* transform);
    static void CallbackCrazyClickComplete(void* context, TM_Transform* transform);
    static void CallbackReadyToShowMinigame(void* context, TM_Transform* transform);
    static void CallbackHudInventoryFadeinCompleted(void* context, TM_Transform* transform);
    static void CallbackHintComplete(void* context, TM_Transform* transform);
    static void CallbackInventoryToJournalCompleted(void* context, TM_Transform* transform);
    static void CallbackShowMinigameDialog(void* context, str const& name, Callback* done);

    enum CursorMode : unsigned int {
        kCursorDefault = 0,
        kCursorPortal = 1,
        kCursorPickup = 2,
        kCursorRollover = 3,
        kCursorInfo = 4,
        kCursorHint = 5,
    };

    // --- Read by tests ---
    // A load stopped by a fatal report leaves the screen broken: nothing
    // steps, draws or takes input while the quit is on its way.
    bool IsBroken() const { return m_broken; }
    Minigame* GetActiveMinigame() const;
    TScript* GetLocationScript() const { return m_locationScript.get(); }
    float GetFadeOverlayAlpha() const { return m_fadeSpec.mAlpha; }

    // --- The members (public, as the game's other parts read them) ---
    bool m_paused = false;
    bool m_levelComplete = false;
    bool m_showAreas = false;
    bool m_click = false;
    // A click made while a found object is still on its way to the bar:
    // kept at its point for the first frame of play after the flight, where
    // it may find another object (and only that: it is no miss, and it
    // reaches nothing else of the screen).
    bool m_keptClick = false;
    TPoint m_keptClickPoint{0, 0};
    bool m_pendingHint = false;
    bool m_pendingHintPenalty = false;
    bool m_destinationShown = false;
    bool m_hudScroll = false;
    bool m_saveOnDestroy = true;
    // The location was left through an event's action: its record is gone
    // and none is written for this visit.
    bool m_recordDeleted = false;
    GameplayScene* m_currentScene = nullptr;
    str m_pendingScene;
    str m_pendingEvent;
    str m_pendingDialog;
    str m_hintToolTipWait;
    str m_hintToolTipCharged;
    str m_hintToolTipNoItem;
    str m_journalToolTip;
    str m_progressBarLevelToolTip;
    EWGameplayHud* m_hud = nullptr;
    GameplayInventory* m_equippedInventory = nullptr;
    GameplayInventory* m_hoverInventory = nullptr;
    GameplayArea* m_selectedArea = nullptr;
    GameplayItem* m_lastFoundItem = nullptr;
    MinigameJournal* m_journal = nullptr;
    TRandom m_random;
    unsigned int m_state = kStatePlay;
    TDrawSpec m_fadeSpec;
    std::unique_ptr<TM_Transform2D> m_fadeTransform;
    unsigned short m_fadeIndices[6] = {0, 1, 2, 0, 2, 3};
    TTransformedLitVert m_fadeVertices[4] = {};
    std::map<str, Minigame*> m_minigames;
    std::map<str, Minigame*>::iterator m_activeMinigame;
    std::vector<str> m_journalEntries;
    std::shared_ptr<GameplayTutorialController> m_tutorials;
    std::vector<std::shared_ptr<GameplayAnimation>> m_animations;
    std::vector<str> m_pendingAnimations;
    std::vector<unsigned char> m_completedAnimations;
    std::unique_ptr<TScript> m_locationScript;
    unsigned int m_levelTime = 0;
    unsigned int m_completionBonus = 0;
    std::shared_ptr<GameplayHintPenalty> m_hintPenalty;
    std::vector<unsigned char> m_savedGameData;
    bool m_recordRebuilt = false;        // rebuilt since it was last written
    unsigned int m_sinceRecordWritten = 0;
    CursorOverlayController* m_cursorOverlay = nullptr;
    str m_cursorDefault;
    str m_cursorPickup;
    str m_cursorRollover;
    str m_cursorInfo;
    str m_cursorHint;
    unsigned int m_cursorMode = kCursorDefault;
    std::shared_ptr<ModelPortalController> m_modelPortals;
    std::shared_ptr<CursorOverlay> m_crazyClickCursor;
    std::shared_ptr<TM_Transform2D> m_crazyClickTransform;
    unsigned int m_crazyClickDuration = 0;
    unsigned int m_crazyClickAmount = 0;
    unsigned int m_crazyClickTime = 0;
    std::vector<unsigned int> m_missList;
    str m_crazyClickPath;
    TDrawSpec m_hintSpec;
    std::unique_ptr<TM_Transform2D> m_hintTransform;
    ParticleVector m_hintLocus;
    unsigned int m_miniHintShowTime = 0;
    unsigned int m_miniHintIdleTime = 0;
    unsigned int m_tutorialIdleTime = 0;
    unsigned int m_timeHintMiniShow = 0;
    unsigned int m_timeHintTutorialShow = 0;
    unsigned int m_hintToolTipX = 0;
    unsigned int m_hintToolTipY = 0;
    GameplayInventory* m_pendingHintInventory = nullptr;
    std::shared_ptr<GameplayToolTip> m_inventoryToolTip;
    std::shared_ptr<ToolTip> m_hintToolTip;
    std::shared_ptr<ToolTip> m_toolTip;
    std::shared_ptr<CharacterDialogController> m_dialogs;
    std::vector<std::shared_ptr<GameplayEvent>> m_events;
    std::vector<std::shared_ptr<GameplayInventory>> m_inventories;
    std::vector<std::shared_ptr<GameplayScene>> m_scenes;
    std::vector<std::shared_ptr<GameplaySound>> m_soundEffects;
    std::shared_ptr<SoundEffect> m_itemClickSound;
    std::shared_ptr<SoundEffect> m_hintClickSound;
    unsigned int m_soundIds[kSoundCount] = {};
    unsigned int m_sceneTransition = 0;
    float m_distanceHintToInventoryArc = 0;
    float m_distanceHintToItemArc = 0;
    unsigned int m_timeHintToDestination = 0;
    unsigned int m_timeHintShowDestination = 0;
    unsigned int m_timePlaylistDialogFade = 0;
    float m_volumePlaylistDialogFade = 0;
    TVec2 m_inventoryHoverPosition;
    Callback m_itemFoundCallback;
    Callback m_inventoryToAreaCallback;
    Callback m_areaCompletedCallback;
    Callback m_hintCompleteCallback;
    Callback m_dialogCompleteCallback;
    Callback m_hintHudIntroCallback;
    Callback m_hudItemAnimateCallback;
    Callback m_unequipCallback;
    Callback m_readyToShowMinigameCallback;
    Callback m_hudInventoryFadeinCallback;
    Callback m_inventoryToJournalCallback;
    Callback m_animationCompleteCallback;
    Callback m_dialogPreHideCallback;
    MinigameDialogCallback m_minigameDialogHook;
    Callback* m_minigameDialogCallback = nullptr;

private:
    // The loader's steps after the base's; false once a fatal report
    // stopped it.
    bool Load(TWindowStyle& style);
    // Reports the fault through the fatal LogError, at the caller's place,
    // and marks the screen broken; false, for the loader's early ends. (The
    // builtins, not std::source_location: the fuzzing compiler's library
    // lacks it.)
    bool Fail(char const* message, char const* file = __builtin_FILE(), int line = __builtin_LINE());
    // One frame's input step in state 0 and its parts.
    void PlayStep(TPoint const& pointer, str& toolTipText, GameplayInventory*& toolTipInventory, bool& atOnce);
    void InventoryOnAreaStep(str& toolTipText);
    void ItemHudAreaStep(TPoint const& pointer, str& toolTipText, GameplayInventory*& toolTipInventory);
    void MinigamePoll();
    void ChooseHintStep(TPoint const& pointer);
    void JournalDialogPoll();
    void JournalMinigamePoll();
    void UpdateToolTips(TPoint const& pointer, str const& text, GameplayInventory* inventory, bool atOnce);
    // The string-table text of a tool tip's key, looked up again only when
    // the key changes (the tip is shown on every frame the pointer rests).
    str const& ToolTipText(str const& key);
    // All the level's item parts found (the HUD's counters equal).
    bool AllPartsFound() const;
    // The HUD's bar holds no inventory.
    bool HudEmpty() const;
    // With every part found the journal puzzle starts, or with the bar empty
    // the location is complete: true then; false while play goes on.
    bool FinishIfAllFound();
    // Only the scene shown stays: the others' music and sounds must not
    // outlive the screen's last frames.
    void KeepOnlyCurrentScene();
    void PlaySound(SoundId id) const;
    // The entity of that kind named in any scene (scenes in order), or a
    // fatal report with the name and null.
    template <class T>
    T* FindEntity(str const& name, T* (GameplayScene::*get)(str const&) const) const;
    void SwitchSound(str const& name, bool on);
    // Calls one of the entity's operations on the entity found by name.
    template <class T>
    void EntityCall(str const& name, T* (GameplayScene::*get)(str const&) const,
                    void (GameplayEntity::*call)(bool), bool fade) const;
    // One half of a scene change: the overlay's alpha from one value to the
    // other over "scenetransition", then the callback.
    void FadeTransform(float from, float to, void (*done)(void*, TM_Transform*));
    void SetPlaylistFade(float from, float to);
    // Pause and Resume: everything of the screen, the minigame or the
    // journal it runs and its cursors.
    void SetPaused(bool pause);
    // A minigame is running (the active minigame is set).
    bool HasActiveMinigame() const { return m_activeMinigame != m_minigames.end(); }
    void ClearActiveMinigame() { m_activeMinigame = m_minigames.end(); }

    // Refuses (fatal report) a location whose lists the saved game record
    // cannot tell apart; false then.
    bool CheckRecordLimits();
    // Removes the player's saved game record of this location.
    static void DeleteRecord();
    // Switches the cursor mode (nothing when it is the present one).
    void SwitchCursor(unsigned int mode, GameplayArea* area);

    bool m_broken = false;
    str m_toolTipKey;
    str m_toolTipText;
    // "GameplayPause", "GameplayResume", "HudLeftClick", "HudRightClick" in
    // the GUI state: removed with the screen only while they still call it.
    TLuaBindings m_bindings;
};
