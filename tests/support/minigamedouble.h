// Stand-ins for the minigame windows the play screen drives: window types
// "MinigameDouble" (a Minigame) and "MinigameJournalDouble" (a
// MinigameJournal) that a test's "scripts/minigames/<name>.lua" builds like
// any minigame. The test sets their state and flags by hand; they record
// every call the play screen makes, in order. They skip the base's set-up,
// wait for the test instead of showing an intro, and pause and resume only
// their flag (the base's would also reset the cursor).
#pragma once

#include <string>
#include <vector>

#include "game/minigames/minigame.h"
#include "game/minigames/minigamejournal.h"

class TWindowManager;

namespace minigametest {

// Registers both window types with the manager (null: the running one).
void RegisterMinigameDoubles(TWindowManager* manager = nullptr);

// The text of a minigame script that builds one double of the type under
// the name as a child of the window running it (the play screen), or of
// the current window when run as a plain script.
std::string MinigameScript(std::string const& name, bool journal = false);

class MinigameDouble : public Minigame {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "MinigameDouble"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || Minigame::IsKindOf(id); }

    // No description to read: only the window's own set-up.
    void PostChildrenInit(TWindowStyle& style) override { TWindow::PostChildrenInit(style); }
    // The test moves the state on, not the end of the fade-in.
    void WindowEnterComplete(TM_Transform*) override {}
    void StartMinigame() override;
    void Pause() override;
    void Resume() override;

    // Lets the game run on as the real minigame would end: state done, with
    // the flags given.
    void Finish(bool completed, bool skipped);
    // Asks for a dialog through the play screen's hook; false without one.
    bool ShowDialog(str const& name);

    // "StartMinigame", "Pause", "Resume", in call order.
    std::vector<std::string> m_calls;
    // The dialogs ended through the hook's Callback.
    int m_dialogsClosed = 0;
    Callback m_dialogDone{this, &MinigameDouble::CallbackDialogDone};

    static void CallbackDialogDone(void* context, TM_Transform*);
};

class MinigameJournalDouble : public MinigameJournal {
public:
    static intptr_t ClassId();
    char const* GetTypeName() const override { return "MinigameJournalDouble"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameJournal::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override { TWindow::PostChildrenInit(style); }
    void WindowEnterComplete(TM_Transform*) override {}
    void StartMinigame() override;
    void Pause() override;
    void Resume() override;

    // "StartMinigame" (the puzzle, or the book's start), "Pause", "Resume".
    std::vector<std::string> m_calls;
};

// The double of the name below the window (depth unlimited); null when
// there is none or it is another kind.
MinigameDouble* FindMinigameDouble(TWindow* root, char const* name);
MinigameJournalDouble* FindJournalDouble(TWindow* root, char const* name = "journal");

}  // namespace minigametest
