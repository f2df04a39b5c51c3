// game/minigames: the minigame base window (this file), its overlay and skip
// bar, the piece-and-slot puzzle and its variants, the journal, and one file
// pair per minigame.
//
// Minigame: the base window of every minigame, and MinigameJournal, the
// player's journal (a book between locations, a torn-page puzzle at the end
// of one). The play screen runs each minigame's script with itself as
// parent, installs its dialog hook in the window the script made, starts it
// when an event asks for it, pauses and resumes it with itself, and polls
// its state each tick until it reads kMinigameDone; then the completed and
// skipped flags tell it what happened.
//
// This is the part of the classes the play screen relies on. The puzzles
// fill the rest in place: fades, buttons, dialogs, the skip bar and the
// finale of the base, the book's pages and the journal puzzle.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/core/callback.h"
#include "nblib/base/str.h"
#include "nblib/render/drawspec.h"
#include "nblib/window/window.h"

class GameplayArea;
class GameplayInventory;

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

// Not a window type of its own: every concrete minigame brings its class
// identity, type name and factory; this keeps TWindow's.
class Minigame : public TWindow {
public:
    Minigame();
    ~Minigame() override;

    // The minigame enters: shown, in kMinigameEntering.
    virtual void StartMinigame();
    virtual void Pause();
    virtual void Resume();

    unsigned int m_state = kMinigameEntering;
    bool m_paused = false;
    // Set when the finale starts, solved or skipped; never cleared.
    bool m_completed = false;
    bool m_fadeOnComplete = false;
    // The finale was started by a skip.
    bool m_skipped = false;
    // The window's own drawing: its alpha is the minigame's fade.
    TDrawSpec m_windowSpec;
    // The play screen draws this minigame's character dialogs with it.
    TDrawSpec m_dialogSpec;
    // Installed by the play screen after creation; not owned.
    MinigameDialogCallback* m_dialogHook = nullptr;
};

TWindow* MinigameJournalDynamicCreate();

class MinigameJournal : public Minigame {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "MinigameJournal"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

    // The puzzle view: book mode off.
    void StartMinigame() override;
    // The book view: starts as a minigame, then book mode on with what the
    // book shows (the active areas of the location, the inventories of the
    // display, the journal entries collected so far and the time played).
    void StartDialog(std::vector<GameplayArea*> areas, std::vector<GameplayInventory*> inventories,
                     std::vector<str> journalEntries, int timePlayed);
    // Whether the closing picture of the book is ready; true when there is
    // nothing to render.
    bool CreateTextures();

    bool m_bookMode = false;
    std::vector<GameplayArea*> m_areas;            // not owned
    std::vector<GameplayInventory*> m_inventories; // not owned
    std::vector<str> m_journalEntries;
    int m_timePlayed = 0;
};
