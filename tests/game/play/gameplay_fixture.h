// The play screen's fixture: the test location (three scenes, tiny flat
// images) written into the harness's assets, the play screen built from its
// description in a modal of its own, and frames driven by hand: a framework
// tick of 16 ms, then the screen's frame step.
#pragma once

#include <string>

#include "game/play/ewgameplayhud.h"
#include "game/play/gameplay.h"
#include "framework/core/settings.h"
#include "game/playerdata.h"
#include "tests/game/play/hud_fixture.h"
#include "tests/support/locationfixture.h"
#include "tests/support/minigamedouble.h"
#include "tests/support/topmodal.h"

namespace gameplaytest {

using locationtest::LocationOptions;
using locationtest::LocationShape;

class GameplayTest : public hudtest::HudTest {
protected:
    GameplayTest()
    {
        WriteMainLoop("");
        Write();
    }

    // Writes the location; the game sees only what is there when it starts,
    // so before the harness runs.
    void Write(LocationOptions const& options = {})
    {
        locationtest::WriteLocation(root / "assets", options);
    }

    // Builds the play screen of the location written with the options; the
    // screen, or null.
    Gameplay* Open(LocationOptions const& options = {})
    {
        return OpenDescription(locationtest::GameplayDescription(options), options);
    }
    // Builds the play screen from that description text for the options'
    // location; the screen, or null.
    Gameplay* OpenDescription(std::string const& description, LocationOptions const& options)
    {
        Manager()->AddWindowType(str("GameplayHud"), EWGameplayHud::ClassId());
        minigametest::RegisterMinigameDoubles();
        PlayerData::m_instance->m_location = static_cast<uint8_t>(options.location - 1);
        PushModal("playtest")->SetWindowSize(800, 600);
        Lua(description.c_str());
        // What the framework does next: the textures, then the fade in.
        Gameplay* screen = Screen();
        if (screen && !screen->IsBroken()) {
            EXPECT_TRUE(screen->CreateTextures());
            screen->FadeInCompleted();
        }
        return screen;
    }
    // Runs the body with the default location's play screen built and its
    // first scene entered.
    template <class F>
    void Play(F const& body)
    {
        harness->Run([&](GameHarness&) {
            Gameplay* screen = Open();
            ASSERT_NE(screen, nullptr);
            Settle(screen);
            body(screen);
        });
    }
    static Gameplay* Screen()
    {
        return testsupport::TopModalChild<Gameplay>(Manager(), "gameplay");
    }
    // n frames: a tick, then the screen's step.
    static void Frames(Gameplay* screen, int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            Tick();
            screen->OnTaskAnimate();
        }
    }
    // Frames until the state is the one wanted (at most about 3 s).
    static bool FramesUntil(Gameplay* screen, unsigned int state)
    {
        for (int i = 0; i < 200 && screen->m_state != state; ++i)
            Frames(screen);
        return screen->m_state == state;
    }
    // Framework ticks alone (the transform manager's callbacks run in them)
    // until the state is the one wanted.
    static bool TicksUntil(Gameplay* screen, unsigned int state)
    {
        for (int i = 0; i < 200 && screen->m_state != state; ++i)
            Tick();
        return screen->m_state == state;
    }
    static void PointAt(int x, int y) { Settings::m_instance->m_mousePosition = TPoint{x, y}; }
    // A click as the window manager hands it over; whether it was taken.
    static bool Click(Gameplay* screen, int x, int y)
    {
        PointAt(x, y);
        return screen->OnMouseDown(TPoint{x, y});
    }
    static bool ClickOn(Gameplay* screen, char const* spot)
    {
        LocationShape::Spot const s = LocationShape::Find(spot);
        return Click(screen, s.x, s.y);
    }
    // Lets the scene change that a fresh start begins run out.
    static void Settle(Gameplay* screen)
    {
        FramesUntil(screen, Gameplay::kStatePlay);
        Frames(screen, 2);
    }
};

}  // namespace gameplaytest
