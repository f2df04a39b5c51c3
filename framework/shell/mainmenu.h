// The main menu and the options screen: two small screens whose buttons,
// layout and closing belong to their scripts. TMainMenu greets the current
// player by name ("welcome" text); Options applies its two volume sliders to
// the effects and music groups as they move, stores them on request and
// labels the full-screen toggle with the mode a press switches to.
#pragma once

#include "framework/screens/gamewindow.h"
#include "nblib/base/str.h"
#include "nblib/script/luabind.h"

class QFButton;

TWindow* TMainMenuDynamicCreate();
TWindow* OptionsDynamicCreate();

class TMainMenu : public GameWindow {
public:
    // Registers the script's SetWelcomeName.
    TMainMenu();
    ~TMainMenu() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "TMainMenu"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || GameWindow::IsKindOf(id); }

    // The "welcome" text from the string table's "welcome" with the current
    // player's name as shown text (markup characters escaped).
    void SetWelcomeName();

private:
    TLuaBindings m_bindings;
};

class Options : public GameWindow {
public:
    // Registers the script's SaveVolumes and SetFullScreenToggleText.
    Options();
    ~Options() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "Options"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || GameWindow::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    bool CreateTextures() override;

    // Stores each slider's value as "soundlevel" / "musiclevel" (x 1000).
    void SaveVolumes();
    // The toggle names the mode a press switches to.
    void SetFullScreenToggleText();

    // The stored form of a slider value: thousandths, truncated after a
    // small lift so that a float that reads 0.3 as 0.29999998 still stores
    // 300 (else every open-and-save would lower the volume).
    static int StoredLevel(float value);

    // --- Read by tests ---
    int GetMessagesToIgnore() const { return m_ignore; }
    str const& GetFullScreenLabel() const { return m_fullScreenLabel; }
    str const& GetWindowLabel() const { return m_windowLabel; }

private:
    str m_fullScreenLabel;
    str m_windowLabel;
    // The slider messages of the set-up's own SetValue calls.
    int m_ignore = 2;
    QFButton* m_toggle = nullptr;
    TLuaBindings m_bindings;
};
