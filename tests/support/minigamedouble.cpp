/*
 * Registers the two minigame doubles as window classes the window script can build, and gives
 * tests their script text and lookups. ClassId registers its class on the first call and returns
 * the same id afterwards, so RegisterMinigameDoubles needs no earlier call before tying the
 * script's type names to those ids. The doubles log StartMinigame, Pause and Resume in m_calls,
 * while Finish and ShowDialog let a test move the state by hand.
 */
#include "tests/support/minigamedouble.h"

#include "nblib/window/windowmanager.h"

namespace minigametest {

namespace {
TWindow* MakeMinigameDouble() { return new MinigameDouble(); }
TWindow* MakeJournalDouble() { return new MinigameJournalDouble(); }
}  // namespace

intptr_t MinigameDouble::ClassId()
{
    // The function-local static runs nbRegisterWindowClass on the first call only; later calls,
    // including those from IsKindOf, reuse that id.
    static intptr_t const id = nbRegisterWindowClass("MinigameDouble", &MakeMinigameDouble);
    return id;
}

intptr_t MinigameJournalDouble::ClassId()
{
    static intptr_t const id = nbRegisterWindowClass("MinigameJournalDouble", &MakeJournalDouble);
    return id;
}

void RegisterMinigameDoubles(TWindowManager* manager)
{
    if (!manager)
        manager = TWindowManager::GetInstance();
    manager->AddWindowType(str("MinigameDouble"), MinigameDouble::ClassId());
    manager->AddWindowType(str("MinigameJournalDouble"), MinigameJournalDouble::ClassId());
}

std::string MinigameScript(std::string const& name, bool journal)
{
    return std::string("MakeDialog{ ") + (journal ? "MinigameJournalDouble" : "MinigameDouble") + "{ name = '" +
           name + "', x = 0, y = 0, w = 800, h = 600 } }\n";
}

void MinigameDouble::StartMinigame()
{
    m_calls.push_back("StartMinigame");
    Minigame::StartMinigame();
}

void MinigameDouble::Pause()
{
    m_calls.push_back("Pause");
    m_paused = true;
}

void MinigameDouble::Resume()
{
    m_calls.push_back("Resume");
    m_paused = false;
}

void MinigameDouble::Finish(bool completed, bool skipped)
{
    // Completion sticks once set: Finish(true, false) then Finish(false, true) leaves m_completed
    // true, while m_skipped takes the last call's value, true.
    m_completed = m_completed || completed;
    m_skipped = skipped;
    m_state = kMinigameDone;
}

bool MinigameDouble::ShowDialog(str const& name)
{
    if (!m_dialogHook || !m_dialogHook->function)
        return false;
    // The hook gets m_dialogDone, whose context is this double, so closing the dialog reaches
    // CallbackDialogDone and raises m_dialogsClosed.
    m_dialogHook->function(m_dialogHook->context, name, &m_dialogDone);
    m_state = kMinigameDialog;
    return true;
}

void MinigameDouble::CallbackDialogDone(void* context, TM_Transform*)
{
    ++static_cast<MinigameDouble*>(context)->m_dialogsClosed;
}

void MinigameJournalDouble::StartMinigame()
{
    m_calls.push_back("StartMinigame");
    MinigameJournal::StartMinigame();
}

void MinigameJournalDouble::Pause()
{
    m_calls.push_back("Pause");
    m_paused = true;
}

void MinigameJournalDouble::Resume()
{
    m_calls.push_back("Resume");
    m_paused = false;
}

MinigameDouble* FindMinigameDouble(TWindow* root, char const* name)
{
    TWindow* found = root ? root->GetChildWindow(str(name), -1) : nullptr;
    // IsKindOf is checked before the static_cast, so a window of another class under that name
    // yields null instead of a wrongly typed pointer.
    return found && found->IsKindOf(MinigameDouble::ClassId()) ? static_cast<MinigameDouble*>(found) : nullptr;
}

MinigameJournalDouble* FindJournalDouble(TWindow* root, char const* name)
{
    TWindow* found = root ? root->GetChildWindow(str(name), -1) : nullptr;
    return found && found->IsKindOf(MinigameJournalDouble::ClassId()) ? static_cast<MinigameJournalDouble*>(found)
                                                                      : nullptr;
}

}  // namespace minigametest
