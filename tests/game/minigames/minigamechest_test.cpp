// The chest puzzle: the type's row and kinds, the bottom picture hung from
// its corner (read back from an offscreen frame), the end animation that
// waits for the finale and is then drawn over the pieces, the bottom's
// fade over the finale with pause holding it, the skip's finale, and the
// missing tables that break the window.
#include <cmath>
#include <string>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/widgets/animatedbitmap.h"
#include "game/minigames/minigamechest.h"
#include "nblib/render/sprite.h"
#include "tests/game/minigames/variant_fixture.h"
#include "tests/support/errorlog.h"
#include "tests/support/locationfixture.h"

namespace {

using varianttest::VariantTest;

constexpr unsigned int kBottomColour = 0xff806040;
constexpr unsigned int kEndColours[] = {0xffff8000, 0xff00ff80};

class ChestTest : public VariantTest {
protected:
    ChestTest()
    {
        locationtest::WriteFlatPng(root / "assets", "chest/bottom.png", kBottomColour, 60, 40);
        WriteAnimation("chest/end", {{100, 100, 50, 50, kEndColours[0]}, {100, 100, 50, 50, kEndColours[1]}});
        parts["layers"] = "layers = { bottom = { image = 'chest/bottom.png', x = 100, y = 50 }, "
                          "animation = { image = 'chest/end', x = 300, y = 400, framespeed = 50, animation = 'wrap' } }";
        parts["soundend"] = "soundend = { sounds = { 'none' }, initialdelay = 100000 }";
    }
    void FinaleLength(int ms)
    {
        parts["base"].replace(parts["base"].find("particlelength = 100"), 20,
                              "particlelength = " + std::to_string(ms));
    }
    static float BottomAlpha(MinigameChest* chest) { return chest->m_bottomSprite->mDrawSpec.mAlpha; }
};

TEST_F(ChestTest, TheRowMakesAChestWhoseBottomHangsFromItsCorner)
{
    harness->Run([this](GameHarness&) {
        MinigameChest* chest = PlayAs<MinigameChest>("MinigameChest");
        ASSERT_NE(chest, nullptr);
        EXPECT_STREQ(chest->GetTypeName(), "MinigameChest");
        EXPECT_EQ(MinigameChest::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameChest")));
        EXPECT_TRUE(chest->IsKindOf(MinigameChest::ClassId()));
        EXPECT_TRUE(chest->IsKindOf(MinigameJigsaw::ClassId()));
        EXPECT_TRUE(chest->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(chest->m_broken);
        ASSERT_NE(chest->m_endAnimation, nullptr);
        ASSERT_NE(chest->m_soundEnd, nullptr);
        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameChest");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "MinigameJigsaw");
        EXPECT_NE(nbFindDescriptionSchema("MinigameChest.bottom"), nullptr);

        // 60 x 40 from (100, 50), whatever its size.
        DrawFrame([&] { chest->Draw(); });
        unsigned int const bottom = kBottomColour & 0xffffff;
        EXPECT_EQ(Pixel(100, 50), bottom);
        EXPECT_EQ(Pixel(159, 89), bottom);
        EXPECT_EQ(Pixel(99, 50), 0u);
        EXPECT_EQ(Pixel(100, 49), 0u);
        EXPECT_EQ(Pixel(160, 60), 0u);
        EXPECT_EQ(Pixel(110, 90), 0u);
    });
}

TEST_F(ChestTest, TheEndAnimationWaitsForTheFinaleThenRunsOverThePieces)
{
    harness->Run([this](GameHarness&) {
        MinigameChest* chest = PlayAs<MinigameChest>("MinigameChest");
        ASSERT_NE(chest, nullptr);
        FramesFor(chest, 300);
        // Neither advanced nor drawn: the piece at (300, 400) shows.
        EXPECT_EQ(chest->m_endAnimation->GetCurrentFrame(), 0);
        DrawFrame([&] { chest->Draw(); });
        EXPECT_EQ(Pixel(320, 420), jigsawtest::kPieceColours[2] & 0xffffff);
        EXPECT_EQ(chest->m_soundEnd->GetCountdown(), -1);

        chest->StartFinale(false);
        // The end sound is armed with the finale.
        EXPECT_GE(chest->m_soundEnd->GetCountdown(), 0);
        DrawFrame([&] { chest->Draw(); });
        EXPECT_EQ(Pixel(320, 420), kEndColours[0] & 0xffffff) << "over the pieces";
        FramesFor(chest, 60);
        EXPECT_NE(chest->m_endAnimation->GetCurrentFrame(), 0);

        // A second finale changes nothing.
        chest->StartFinale(true);
        EXPECT_FALSE(chest->m_skipped);
    });
}

TEST_F(ChestTest, ASkippedChestFadesItsBottomOverTheFinaleAndPauseHoldsIt)
{
    FinaleLength(2000);
    harness->Run([this](GameHarness&) {
        MinigameChest* chest = PlayAs<MinigameChest>("MinigameChest");
        ASSERT_NE(chest, nullptr);
        FramesFor(chest, 100);
        EXPECT_EQ(BottomAlpha(chest), 1.0f);
        chest->SkipMinigame();
        ASSERT_TRUE(chest->m_skipped);
        EXPECT_GE(chest->m_soundEnd->GetCountdown(), 0);
        Frames(chest);  // the fade starts on this tick
        unsigned int const start = Now();
        while (Now() - start < 496)
            Frames(chest);
        // Eased: slow at first.
        EXPECT_GT(BottomAlpha(chest), 0.9f);
        while (Now() - start < 1008)
            Frames(chest);
        float const half = BottomAlpha(chest);
        EXPECT_NEAR(half, 0.5f, 0.05f);

        chest->Pause();
        int const frame = chest->m_endAnimation->GetCurrentFrame();
        FramesFor(chest, 500);
        EXPECT_EQ(BottomAlpha(chest), half);
        EXPECT_EQ(chest->m_endAnimation->GetCurrentFrame(), frame);
        chest->Resume();
        FramesFor(chest, 400);
        EXPECT_LT(BottomAlpha(chest), half);
        EXPECT_GT(BottomAlpha(chest), 0.0f);
        FramesFor(chest, 700);
        EXPECT_EQ(BottomAlpha(chest), 0.0f);
    });
}

TEST_F(ChestTest, AMissingTableIsReportedAndBreaksTheChest)
{
    struct Case {
        char const* part;
        char const* value;
        char const* message;
    } const cases[] = {
        {"layers", "", "ERROR: No layers table for MinigameChest!"},
        {"layers", "layers = { animation = { image = 'chest/end' } }",
         "ERROR: No bottom table in layers for MinigameChest!"},
        {"layers", "layers = { bottom = { image = 'chest/bottom.png' } }",
         "ERROR: No animation table in layers for MinigameChest!"},
        {"soundend", "", "Cannot find soundend table for MinigameChest!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.message);
        jigsawtest::JigsawParts saved = *this;
        parts[c.part] = c.value;
        Restart();
        harness->Run([this, &c](GameHarness&) {
            MinigameChest* chest = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { chest = BuildAs<MinigameChest>("MinigameChest"); });
            ASSERT_NE(chest, nullptr);
            EXPECT_NE(log.find(c.message), std::string::npos) << log;
            EXPECT_NE(log.find("minigamechest"), std::string::npos) << log;
            EXPECT_TRUE(chest->m_broken);
            // Broken: no tick, no drawing, no mouse, and a finale finds no
            // animation to run.
            chest->m_state = kMinigamePlaying;
            EXPECT_TRUE(chest->OnTaskAnimate());
            EXPECT_FALSE(chest->OnMouseDown(TPoint{110, 410}));
            EXPECT_EQ(chest->m_heldPiece, nullptr);
            chest->StartFinale(false);
            Frames(chest, 3);
            DrawFrame([&] { chest->Draw(); });
            EXPECT_EQ(Pixel(320, 420), 0u);
        });
        static_cast<jigsawtest::JigsawParts&>(*this) = saved;
    }
}

}  // namespace
