// Highscore: the high-score screen. It merges the default entries of its
// description with the times of the local score store, sorts them shortest
// first and writes the first "namecount" rows into the labels its script
// made ("textname0", "textscore0", ...).
#pragma once

#include "framework/screens/gamewindow.h"
#include "framework/shell/highscorerows.h"
#include "nblib/base/str.h"
#include "nblib/script/luabind.h"

TWindow* HighscoreDynamicCreate();

class Highscore : public GameWindow {
public:
    using HighscoreEntry = ::HighscoreEntry;

    // Takes the focus and registers the script's NumberToStrTimeFormat.
    Highscore();
    ~Highscore() override;

    static intptr_t ClassId();
    char const* GetTypeName() const override { return "Highscore"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || GameWindow::IsKindOf(id); }

    void PostChildrenInit(TWindowStyle& style) override;

private:
    // The script's NumberToStrTimeFormat (whole seconds).
    str TimeText(unsigned int seconds);

    TLuaBindings m_bindings;
};
