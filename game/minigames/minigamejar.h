// MinigameJar: the piece-and-slot puzzle whose pieces fly in when it opens.
// At the start every piece is pushed outward from the screen centre along
// the ray through its home; once the window has entered, the pieces slide
// home one after another, and only when the last has arrived does the
// minigame go on as after any entrance (intro dialog, then play). Play,
// completion, skip and finale are MinigameJigsaw's.
#pragma once

#include <cstdint>

#include "game/minigames/minigamejigsaw.h"

TWindow* MinigameJarDynamicCreate();

class MinigameJar : public MinigameJigsaw {
public:
    static intptr_t ClassId();

    char const* GetTypeName() const override { return "MinigameJar"; }
    // Never Minigame's id: the play screen finds minigames by dynamic_cast.
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || MinigameJigsaw::IsKindOf(id); }

    // MinigameJigsaw's, then the three slide keys.
    void PostChildrenInit(TWindowStyle& style) override;
    // The window starts entering; every piece is pushed out from the centre.
    void StartMinigame() override;
    // The pieces slide home, staggered; the last one's arrival runs the
    // base's entrance end. With no piece that runs at once.
    void WindowEnterComplete(TM_Transform* transform) override;

    // Runs Minigame::WindowEnterComplete (not the override) of the context.
    static void CallbackIntroPieceSlideComplete(void* context, TM_Transform* transform);

    // Where a piece homed at `home` starts: `distance` pixels beyond its
    // home on the ray from the screen centre; at the home when the home is
    // the centre itself (there is no outward direction).
    static TVec2 IntroStart(TVec2 const& home, unsigned int distance);

    unsigned int m_introSlideTime = 0;
    unsigned int m_introSlideTimeDelay = 0;
    unsigned int m_introSlideDistance = 0;
};
