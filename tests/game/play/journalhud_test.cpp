// The journal button: inert until activated, the alpha threshold of its hit
// test, the hover and its sound, the opening flight and the return (also
// when the flight is still under way, and from a scale of 0), pause, and the
// sounds it gives back.
#include <memory>
#include <string>

#include "framework/audio/audiomanager.h"
#include "game/play/gameplayjournalhud.h"
#include "nblib/render/animsprite.h"
#include "tests/game/play/hud_fixture.h"

namespace {

using hudtest::HudTest;

// Pixel reports colours as 0xRRGGBB, so the opaque red frame (0xFFFF0000 in the FlatFrame's
// 0xAARRGGBB) reads back as kRed.
constexpr unsigned int kRed = 0xFF0000;
constexpr unsigned int kWhite = 0xFFFFFF;

// The button at (100, 100): a 40 x 40 frame centred there (80 .. 119), its
// hilight a 60 x 60 white frame around it.
std::string ButtonTable(char const* image = "images/journal", char const* scaleOpen = "2",
                        char const* sounds = "soundhover = 'hover', soundscaleup = 'up', soundscaledown = 'down'")
{
    // The default sound names match the three that the fixture's WriteSounds call registers, so
    // each hover, scale-up and scale-down sound gets an id.
    return std::string("{ image = '") + image + "', x = 100, y = 100, timehilight = 96, timeopen = 320," +
           " timeclose = 160, scaleopen = " + scaleOpen + ", timeactivate = 500, maxalpha = 0.5, " + sounds + " }";
}

class JournalTest : public HudTest {
protected:
    JournalTest()
    {
        // Frame 0 is the 40 x 40 red button, registered at its centre so it covers 80 .. 119 at
        // (100, 100). Frame 1 is the 60 x 60 white hilight, covering 70 .. 129, so a pixel such as
        // (75, 100) belongs to the hilight alone.
        WriteAnimation("images/journal", {{40, 40, 20, 20, 0xFFFF0000u}, {60, 60, 30, 30, 0xFFFFFFFFu}});
        // Each variant puts the given alpha in the red frame's top byte and leaves the hilight
        // fully transparent, so only the button pixel decides a hit.
        for (unsigned int alpha : {0u, 126u, 127u, 255u})
            WriteAnimation("images/alpha" + std::to_string(alpha),
                           {{40, 40, 20, 20, (alpha << 24) | 0xFF0000u}, {60, 60, 30, 30, 0}});
        // Ids follow this order: hover is 1, up is 2, down is 3.
        WriteSounds({"hover", "up", "down"});
        WriteMainLoop("");
    }
    static std::unique_ptr<GameplayJournalHud> Make(std::string const& lua = ButtonTable())
    {
        std::unique_ptr<TLuaTable> table = Table(lua);
        return std::make_unique<GameplayJournalHud>(table.get());
    }
    // Instances of the sound started and not yet ended.
    static size_t Playing(unsigned int id)
    {
        // A sound id that is 0 or already deleted yields no Sound, which counts as nothing
        // playing.
        Sound* sound = AudioManager::m_instance->GetSound(id);
        return sound ? sound->m_instances.size() : 0;
    }
    // The checks below read m[2][0] and m[2][1] as the screen position and m[0][0] as the scale.
    static TMat3 const& Matrix(GameplayJournalHud& b) { return b.m_sprite->mDrawSpec.mMatrix; }
    // The button is home at full size.
    static void ExpectHome(GameplayJournalHud& b)
    {
        // Home means no scale, no shear, the translation at (100, 100) and a transform x scale of
        // 1.
        TMat3 const& m = Matrix(b);
        EXPECT_FLOAT_EQ(m.m[0][0], 1);
        EXPECT_FLOAT_EQ(m.m[1][1], 1);
        EXPECT_FLOAT_EQ(m.m[0][1], 0);
        EXPECT_FLOAT_EQ(m.m[1][0], 0);
        EXPECT_FLOAT_EQ(m.m[2][0], 100);
        EXPECT_FLOAT_EQ(m.m[2][1], 100);
        EXPECT_EQ(b.m_buttonTransform.GetXscale(), 1);
    }
};

TEST_F(JournalTest, UntilActivatedItIsNeitherDrawnNorHit)
{
    harness->Run([](GameHarness&) {
        auto button = Make();
        EXPECT_EQ(button->m_sprite->mDrawSpec.mAlpha, 0.0f);
        EXPECT_FALSE(button->HitTest(TPoint{100, 100}, TDrawSpec()));
        button->Update(TPoint{100, 100});
        EXPECT_EQ(button->m_state, 0u);
        button->OpenJournal();
        EXPECT_EQ(button->m_state, 0u);
        EXPECT_FALSE(TransformManager::m_instance->HasTarget(&button->m_buttonTransform));
        // Even at full alpha nothing is drawn while inactive.
        button->m_buttonTransform.SetAlpha(1);
        DrawFrame([&] { button->Draw(TDrawSpec()); });
        EXPECT_EQ(Pixel(100, 100), 0u);

        button->m_buttonTransform.SetAlpha(0);
        button->Activate(false);
        EXPECT_TRUE(button->m_active);
        EXPECT_EQ(button->m_sprite->mDrawSpec.mAlpha, 1.0f);  // at once
        EXPECT_TRUE(button->HitTest(TPoint{100, 100}, TDrawSpec()));
        // 120 is one pixel past the frame's right edge at 119.
        EXPECT_FALSE(button->HitTest(TPoint{120, 100}, TDrawSpec()));
        DrawFrame([&] { button->Draw(TDrawSpec()); });
        EXPECT_EQ(Pixel(100, 100), kRed);
        // Right after activation the hilight spec is still at alpha 0, so only the red frame
        // shows.
        EXPECT_EQ(Pixel(75, 100), 0u);  // the hilight is at 0
    });
}

TEST_F(JournalTest, APixelHitsFromAlpha127)
{
    harness->Run([](GameHarness&) {
        struct Case {
            unsigned int alpha;
            bool hit;
        } const cases[] = {{0, false}, {126, false}, {127, true}, {255, true}};
        for (Case const& c : cases) {
            SCOPED_TRACE(c.alpha);
            auto button = Make(ButtonTable(("images/alpha" + std::to_string(c.alpha)).c_str()));
            button->Activate(true);
            EXPECT_EQ(button->HitTest(TPoint{100, 100}, TDrawSpec()), c.hit);
            button->Update(TPoint{100, 100});
            EXPECT_EQ(button->m_state, c.hit ? 1u : 0u);
        }
    });
}

TEST_F(JournalTest, TheHoverLightsItOnceAndSoundsOnce)
{
    harness->Run([](GameHarness&) {
        auto button = Make();
        button->Activate(false);
        // Eight updates over the button, with ticks between, span 128 ms, which is more than
        // timehilight (96). They must still start the hover sound only once.
        for (int i = 0; i < 8; ++i) {
            button->Update(TPoint{110, 110});
            Tick();
        }
        EXPECT_EQ(button->m_state, 1u);
        EXPECT_EQ(Playing(button->m_soundHover), 1u);
        EXPECT_EQ(button->m_hilightSpec.mAlpha, 1.0f);
        DrawFrame([&] { button->Draw(TDrawSpec()); });
        EXPECT_EQ(Pixel(75, 100), kWhite);
        EXPECT_EQ(Pixel(100, 100), kRed);

        button->Update(TPoint{300, 300});
        EXPECT_EQ(button->m_state, 0u);
        // 128 ms covers the 96 ms fade of the hilight. The half-second tone is still sounding, so
        // one instance remains.
        Run(128);
        EXPECT_EQ(button->m_hilightSpec.mAlpha, 0.0f);
        EXPECT_EQ(Playing(button->m_soundHover), 1u);
    });
}

TEST_F(JournalTest, OpeningFliesToTheMiddleAndClosingComesHomeAtOnce)
{
    harness->Run([](GameHarness&) {
        auto button = Make();
        button->Activate(false);
        button->Update(TPoint{100, 100});
        ASSERT_EQ(button->m_state, 1u);
        button->OpenJournal();
        EXPECT_EQ(button->m_state, 2u);
        EXPECT_EQ(Playing(button->m_soundScaleUp), 1u);
        Tick();
        // The first Tick plus 336 ms makes 352 ms, which is past timeopen (320). The button then
        // sits scaled by scaleopen at (400, 300), the middle of the 800 x 600 frame.
        Run(336);
        EXPECT_FLOAT_EQ(Matrix(*button).m[2][0], 400);
        EXPECT_FLOAT_EQ(Matrix(*button).m[2][1], 300);
        EXPECT_FLOAT_EQ(Matrix(*button).m[0][0], 2);
        EXPECT_EQ(button->m_sprite->mDrawSpec.mAlpha, 0.0f);
        EXPECT_EQ(button->m_hilightSpec.mAlpha, 0.0f);
        // No hover while the journal is open.
        button->Update(TPoint{100, 100});
        EXPECT_EQ(button->m_state, 2u);

        button->CloseJournal();
        // Closing resets the state and puts the button home at once; only its alpha animates
        // afterwards.
        EXPECT_EQ(button->m_state, 0u);
        EXPECT_TRUE(button->m_active);
        EXPECT_EQ(Playing(button->m_soundScaleDown), 1u);
        ExpectHome(*button);
        Tick();
        // 16 + 80 = 96 ms of the 160 ms timeclose, so the fade is partway and alpha lies strictly
        // inside the range.
        Run(80);
        float const mid = button->m_sprite->mDrawSpec.mAlpha;
        EXPECT_GT(mid, 0.2f);
        EXPECT_LT(mid, 0.8f);
        // The elapsed time is now 192 ms, past timeclose, so the fade has finished.
        Run(96);
        EXPECT_EQ(button->m_sprite->mDrawSpec.mAlpha, 1.0f);
        ExpectHome(*button);

        // A second close does nothing.
        button->CloseJournal();
        // The first scale-down tone, 192 ms into its 500 ms, is still playing, so a second play
        // would have made the count 2.
        EXPECT_EQ(Playing(button->m_soundScaleDown), 1u);
    });
}

TEST_F(JournalTest, ClosingStopsAnOpeningStillUnderWay)
{
    harness->Run([](GameHarness&) {
        for (char const* scale : {"2", "0"}) {
            SCOPED_TRACE(scale);
            auto button = Make(ButtonTable("images/journal", scale));
            button->Activate(false);
            button->OpenJournal();
            Tick();
            // With scale 0, 352 ms finishes the shrink to nothing; with scale 2, 176 ms leaves the
            // flight about halfway.
            Run(std::string(scale) == "0" ? 336 : 160);  // all the way to nothing, or half way
            button->CloseJournal();
            ExpectHome(*button);
            Run(400);
            ExpectHome(*button);
            EXPECT_EQ(button->m_sprite->mDrawSpec.mAlpha, 1.0f);
            DrawFrame([&] { button->Draw(TDrawSpec()); });
            // (81, 81) lies inside the home frame (80 .. 119) and (79, 100) just outside it. With
            // the hilight at 0, the outside pixel stays black.
            EXPECT_EQ(Pixel(81, 81), kRed);
            EXPECT_EQ(Pixel(79, 100), 0u);
        }
    });
}

TEST_F(JournalTest, PauseHoldsTheFlightAndTheSounds)
{
    harness->Run([](GameHarness&) {
        auto button = Make();
        button->Activate(false);
        button->OpenJournal();
        Tick();
        Run(160);
        button->Pause();
        // The flight is about halfway when paused. The matrix is copied so a later frame can be
        // compared against it.
        TMat3 const held = Matrix(*button);
        Sound* up = AudioManager::m_instance->GetSound(button->m_soundScaleUp);
        ASSERT_NE(up, nullptr);
        ASSERT_EQ(up->m_instances.size(), 1u);
        EXPECT_EQ(up->m_instances[0]->GetStatus(), AudioManager::kPaused);
        Run(1000);
        EXPECT_EQ(Matrix(*button).m[2][0], held.m[2][0]);
        EXPECT_EQ(up->m_instances.size(), 1u);
        button->Resume();
        EXPECT_EQ(up->m_instances[0]->GetStatus(), AudioManager::kPlaying);
        // 16 + 160 ms before the pause plus 200 ms after comes to 376 ms of flight, more than
        // timeopen, so the button has reached the middle.
        Run(200);
        EXPECT_FLOAT_EQ(Matrix(*button).m[2][0], 400);
    });
}

TEST_F(JournalTest, OnlyTheSoundsItAddedAreGivenBack)
{
    harness->Run([](GameHarness&) {
        AudioManager* audio = AudioManager::m_instance;
        // Someone else holds "up" and "down"; the button names only "hover".
        unsigned int const up = audio->Add(str("up"), false);
        unsigned int const down = audio->Add(str("down"), false);
        ASSERT_NE(up, 0u);
        unsigned int hover = 0;
        {
            auto button = Make(ButtonTable("images/journal", "2", "soundhover = 'hover'"));
            // Names left out of the table give id 0, which the button treats as no sound.
            EXPECT_EQ(button->m_soundScaleUp, 0u);
            EXPECT_EQ(button->m_soundScaleDown, 0u);
            hover = button->m_soundHover;
            ASSERT_NE(hover, 0u);
            button->Activate(false);
            button->OpenJournal();  // plays nothing for the missing sounds
            // The button does not look up "up" by name, so the other holder's sound stays silent.
            EXPECT_EQ(Playing(up), 0u);
            button->CloseJournal();
            EXPECT_EQ(Playing(down), 0u);
        }
        // Leaving the scope destroys the button. It deletes the hover sound it added but leaves
        // the ones it never named.
        EXPECT_EQ(audio->GetSound(hover), nullptr);
        EXPECT_NE(audio->GetSound(up), nullptr);
        EXPECT_NE(audio->GetSound(down), nullptr);
        // The test removes its own sounds so the audio manager is left as it was.
        audio->Delete(up, false);
        audio->Delete(down, false);
    });
}

}  // namespace
