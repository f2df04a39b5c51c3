// game/minigames: the minigame base window (this file), its overlay and skip
// bar, the piece-and-slot puzzle and its variants, the journal, and one file
// pair per minigame.
//
// Minigame: the base window of every minigame. The play screen runs each
// minigame's script with itself as parent, installs its dialog hook in the
// window the script made, starts it when an event asks for it, pauses and
// resumes it with itself, and polls its state each tick until it reads
// kMinigameDone; then the completed and skipped flags tell it what happened.
//
// The base owns what every minigame shares: the scrim and window fades, the
// "help", "exit" (skip) and "menu" buttons sliding in and out, the intro and
// completion dialogs, the help overlay and the one-time skip tutorial, the
// skip bar that fills while the player works, the skip with its hint
// penalty, the finale (particles, completion sound and bonus text), the
// cursors, pause and resume.
//
// A concrete minigame brings its class identity, factory, type name and
// IsKindOf; its PostChildrenInit, Draw, OnTaskAnimate, StartMinigame,
// Pause, Resume, StartFinale and DialogComplete call the base's as part of
// theirs; it draws with m_windowSpec, takes input only while m_state is
// kMinigamePlaying and m_paused is false, and calls StartFinale(false) when
// the puzzle is solved. Its own tick, drawing and mouse handlers return at
// once while m_broken is set, and its StartFinale override returns at once
// when m_completed is already set (a finale runs once).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/core/callback.h"
#include "framework/motion/transform.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/script/luabind.h"
#include "nblib/window/window.h"

class GameplayArea;
class GameplayHintPenalty;
class GameplayInventory;
class MinigameTutorial;
class QFButton;
class TextObject;
class TLuaTable;
class TRenderer;
class TSprite;

// The values of Minigame::m_state. 4 is never used.
enum MinigameState : unsigned int {
    kMinigameEntering = 0,
    kMinigameExiting = 1,
    kMinigameDone = 2,
    kMinigamePlaying = 3,
    kMinigameDialog = 5,
    kMinigameFinale = 6,
    kMinigameJournalClosing = 7,
};

// How a minigame asks the play screen to show one of its dialogs: the
// function shows the named dialog and calls `done` with the dialog's
// transform once it has been closed. Owned by the play screen.
struct MinigameDialogCallback {
    void* context = nullptr;
    void (*function)(void* context, str const& name, Callback* done) = nullptr;
};

// Opens a 2D pass for a minigame's drawing when none is open; closes it
// again when it opened one.
class MinigamePass2d {
public:
    MinigamePass2d();
    ~MinigamePass2d();
    MinigamePass2d(MinigamePass2d const&) = delete;
    MinigamePass2d& operator=(MinigamePass2d const&) = delete;

private:
    TRenderer* m_renderer;
    bool m_opened = false;
};

// Not a window type of its own: every concrete minigame brings its class
// identity, type name and factory; this keeps TWindow's.
class Minigame : public TWindow {
public:
    // The skip bar's middle column is drawn once per pixel: a wider bar
    // would only cost frames (and a float counter stops counting at 2^24).
    static constexpr float kMaxBarWidth = 800.0f;

    Minigame();
    ~Minigame() override;

    // Reads the style and wires up the children; the window ends hidden
    // (unless the "skipbar" table is missing).
    void PostChildrenInit(TWindowStyle& style) override;
    // The scrim, then the window image with m_windowSpec.
    void Draw() override;
    // The skip bar, the hint penalty, the finale particles and the
    // completion text, above the children.
    void PostDraw() override;
    // The buttons follow the window's fade; the skip bar fills while
    // playing, the finale runs on; the particles update in every state.
    bool OnTaskAnimate() override;

    // --- Added virtual operations, in this slot order ---

    // Globals bound, scrim and window fade in, buttons rise; kMinigameEntering.
    virtual void StartMinigame();
    // After the completion dialog: done at once, or fade out first
    // ("fadeoncomplete").
    virtual void FinishMinigame();
    // Nothing calls it.
    virtual bool DrawTextures();
    virtual void Pause();
    virtual void Resume();
    // The one-time skip tutorial (tutorial bit 7 of the profile is set).
    virtual void ShowSkipTutorial();
    // The puzzle is solved (false) or skipped (true): the finale runs once.
    virtual void StartFinale(bool skipped);
    // The help overlay.
    virtual void ShowHelp();
    // The finale's time is up: the completion dialog.
    virtual void FinaleComplete();
    virtual void WindowEnterComplete(TM_Transform* transform);
    virtual void WindowExitComplete(TM_Transform* transform);
    // The one continuation after every dialog and overlay.
    virtual void DialogComplete(TM_Transform* transform);

    // --- Not virtual ---

    // Asks the play screen for the named dialog (kMinigameDialog); without
    // a hook, DialogComplete(null) at once.
    void ShowDialog(str const& name);
    // Charges the hint penalty at the mouse and starts the finale as
    // skipped. Tests no state: outside play its button is disabled.
    void SkipMinigame();
    // Fills the bar from the elapsed time; true, with the bar's fade-out
    // started, when it is full.
    bool UpdateSkipBar();
    // Whether the skip bar has filled.
    bool IsSkipBarFull() const { return m_skipElapsed >= m_skipFillTime; }

    // The overlay cursor "cursoroverlay" shows the named cursor, when
    // there is one.
    void SetDefaultCursor();
    void SetPickupCursor();
    void SetRolloverCursor();

    // QFButton::Enable(false, true) on each of the three buttons there is.
    void DisableButtons();
    // The puzzle has just been solved: the finale now while in play; while
    // a dialog (the help) is up it waits for play to go on, or the
    // dialog's end would finish the minigame without its completion dialog.
    void SolvedWhenPlaying();

    static void CallbackWindowEnterComplete(void* context, TM_Transform* transform);
    static void CallbackWindowExitComplete(void* context, TM_Transform* transform);
    static void CallbackDialogComplete(void* context, TM_Transform* transform);

    // --- Fields, in this order ---

    std::shared_ptr<TSprite> m_scrimSprite;
    TM_Transform2D m_scrimTransform;
    unsigned int m_scrimFadeTime = 0;
    float m_scrimFadeMax = 0.0f;
    std::shared_ptr<TSprite> m_windowSprite;
    unsigned int m_windowFadeTime = 0;
    // The play screen draws this minigame's character dialogs with it.
    TDrawSpec m_dialogSpec;
    // The window's own drawing: its alpha is the minigame's fade.
    TDrawSpec m_windowSpec;
    TM_Transform2D m_windowTransform;
    unsigned int m_state = kMinigameEntering;
    bool m_paused = false;
    // Set when the finale starts, solved or skipped; never cleared.
    bool m_completed = false;
    // Solved while a dialog was up: the finale starts once play goes on.
    bool m_finalePending = false;
    bool m_fadeOnComplete = false;
    // The finale was started by a skip.
    bool m_skipped = false;
    unsigned int m_music = 0;
    QFButton* m_helpButton = nullptr;  // not owned (children)
    QFButton* m_exitButton = nullptr;
    QFButton* m_menuButton = nullptr;
    MinigameTutorial* m_tutorial = nullptr;  // not owned (children)
    MinigameTutorial* m_tutorialSkip = nullptr;
    std::shared_ptr<TM_Transform2D> m_helpButtonTransform;
    std::shared_ptr<TM_Transform2D> m_exitButtonTransform;
    std::shared_ptr<TM_Transform2D> m_menuButtonTransform;
    str m_cursorDefault;
    str m_cursorPickup;
    str m_cursorRollover;
    str m_dialogIntro;
    str m_dialogComplete;
    unsigned int m_soundComplete = 0;
    unsigned int m_buttonMoveDelay = 0;
    unsigned int m_buttonMoveDistance = 0;
    unsigned int m_buttonMoveTime = 0;
    Callback m_dialogCompleteCallback;
    // Installed by the play screen after creation; not owned.
    MinigameDialogCallback* m_dialogHook = nullptr;
    std::shared_ptr<GameplayHintPenalty> m_hintPenalty;

    // The skip bar.
    unsigned int m_skipFillTime = 0;
    unsigned int m_skipElapsed = 0;
    unsigned int m_skipBarFadeTime = 0;
    // Translation x: the fill in pixels; alpha: the bar's.
    TDrawSpec m_skipBarSpec;
    TM_Transform2D m_skipBarTransform;
    std::shared_ptr<TSprite> m_frameLeft;
    std::shared_ptr<TSprite> m_frameCenter;
    std::shared_ptr<TSprite> m_frameRight;
    std::shared_ptr<TSprite> m_fillLeft;
    std::shared_ptr<TSprite> m_fillCenter;
    std::shared_ptr<TSprite> m_fillRight;
    float m_barWidth = 0.0f;

    // The finale.
    TLuaParticleSystem m_finaleParticles;
    unsigned int m_particleLength = 0;
    unsigned int m_finaleTime = 0;
    unsigned int m_finaleTextTime = 0;
    std::shared_ptr<TextObject> m_finaleText;
    std::shared_ptr<TM_Transform2D> m_finaleTextTransform;

    // Set when the set-up stopped at a fatal report: the minigame then
    // neither ticks, draws nor takes the mouse.
    bool m_broken = false;
    // "SkipMinigame" and "ShowHelp": a destroyed minigame removes only the
    // globals that still call it.
    TLuaBindings m_bindings;

private:
    // The overlay cursor shows the named cursor; an empty name changes
    // nothing, a name it lacks is reported once.
    void ShowCursor(str const& name);
    void SetUpSkipBar(TLuaTable const& table);
    void DrawSkipBar();
    // Slides the buttons that exist by dy, staggered by "buttonmovedelay".
    void MoveButtons(float dy);
    // Pause and Resume share one list.
    void SetPaused(bool paused);
    template <class F>
    void ForEachButtonChild(F const& f);

    // The cursor names already reported missing.
    std::vector<str> m_missingCursors;
};
