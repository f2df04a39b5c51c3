// TSelectPlayer: the profile screen. A fixed number of profile buttons
// ("button0", "button1" ...) show a window onto the players' list, starting
// at a movable top entry; the "slider" scrolls that window; "select" and
// "delete" show only while there is a player. The screen keeps which player
// is selected; creating, deleting and choosing players is its script's work.
#pragma once

#include <vector>

#include "framework/screens/gamewindow.h"
#include "nblib/base/str.h"
#include "nblib/script/luabind.h"

class Slider;

TWindow* TSelectPlayerDynamicCreate();

class TSelectPlayer : public GameWindow {
public:
    static constexpr unsigned int kNoUser = 0xFFFFFFFFu;

    // Registers the script's six functions.
    TSelectPlayer();
    ~TSelectPlayer() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TSelectPlayer"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || GameWindow::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;

    // Labels the profile buttons from the top entry on.
    void SetPlayerChoices();
    int GetCurrentSelectedUser() { return static_cast<int>(m_selected); }
    str GetSelectedPlayerName();
    void MoveTopPlayerUp();
    void MoveTopPlayerDown();
    // The selection becomes the current player, shown on the list.
    void SetSelectedPlayer();

    // The top entry a slider value stands for, with users and buttons.
    static unsigned int TopForValue(float value, unsigned int users, unsigned int buttons);
    // The slider value that shows a top entry.
    static float ValueForTop(unsigned int top, unsigned int users, unsigned int buttons);

    // --- Read by tests ---
    unsigned int GetButtonCount() const { return m_buttonCount; }
    unsigned int GetTopEntry() const { return m_top; }

private:
    static unsigned int NumUsers();
    // The top entry that shows the selected player (on the last button
    // when it lies below the first page).
    void TopFromSelection();
    void UpdateSlider();
    // The slider, or null after reporting why.
    Slider* FindSlider(str const& name);
    TWindow* ProfileButton(unsigned int i);

    unsigned int m_buttonCount = 0;
    unsigned int m_top = 0;
    unsigned int m_selected = 0;
    TLuaBindings m_bindings;
};
