// The hint penalty: what it does to the total time, where its text goes and
// how it fades, a second show during the first, pause, and sway counts of
// none and of billions.
#include <memory>
#include <string>

#include "framework/widgets/textobject.h"
#include "game/play/gameplayhintpenalty.h"
#include "game/playerdata.h"
#include "nblib/render/textsprite.h"
#include "tests/game/play/hud_fixture.h"

namespace {

using hudtest::HudTest;

// Floats 40 px up over 480 ms; sways 10 px to either side, 160 ms a swing.
std::string PenaltyTable(char const* penalty = "60000", char const* count = "1")
{
    return std::string("{ text = '+1:00', font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, w = 100, h = 20,"
                       " timepenalty = ") +
           penalty + ", timefloat = 480, timewaver = 160, countwaver = " + count +
           ", distancefloat = 40, distancewaver = 10 }";
}

class PenaltyTest : public HudTest {
protected:
    PenaltyTest()
    {
        WriteMainLoop("");
    }
    static std::unique_ptr<GameplayHintPenalty> Make(std::string const& lua = PenaltyTable())
    {
        std::unique_ptr<TLuaTable> table = Table(lua);
        return std::make_unique<GameplayHintPenalty>(table.get());
    }
    static float Alpha(GameplayHintPenalty& p) { return p.m_text->m_textSprite->mDrawSpec.mAlpha; }
};

TEST_F(PenaltyTest, TheTotalTimeIsChargedAndHeldInRange)
{
    harness->Run([](GameHarness&) {
        struct Case {
            char const* penalty;
            uint32_t from;
            uint32_t to;
        } const cases[] = {
            {"60000", 1000, 61000},
            {"0", 1000, 1000},
            {"-500", 1000, 500},
            {"-5000", 1000, 0},
            {"10", 4294967290u, 4294967295u},
            {"1e12", 5, 5u + 2147483647u},  // cut to the largest signed penalty first
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.penalty);
            auto penalty = Make(PenaltyTable(c.penalty));
            PlayerData::m_instance->m_totalTime = c.from;
            penalty->Show(TPoint{0, 0});
            EXPECT_EQ(PlayerData::m_instance->m_totalTime, c.to);
        }
    });
}

TEST_F(PenaltyTest, TheTextRisesSwaysAndFades)
{
    harness->Run([](GameHarness&) {
        auto penalty = Make();
        penalty->Show(TPoint{200, 300});
        EXPECT_EQ(penalty->m_transform.GetX(), 200);
        EXPECT_EQ(penalty->m_transform.GetY(), 300);
        EXPECT_EQ(Alpha(*penalty), 1.0f);

        Tick();
        Run(240);  // half the float: the eased curve's midpoint
        EXPECT_NEAR(penalty->m_transform.GetY(), 280, 0.01);
        EXPECT_NEAR(Alpha(*penalty), 0.5f, 0.001f);
        EXPECT_GE(penalty->m_transform.GetX(), 190 - 0.01);
        EXPECT_LE(penalty->m_transform.GetX(), 210 + 0.01);

        // The sway takes 80 + 2 x 160 ms (and a tick for each later set).
        Run(480);
        EXPECT_NEAR(penalty->m_transform.GetX(), 190, 0.01);
        EXPECT_NEAR(penalty->m_transform.GetY(), 260, 0.01);
        EXPECT_EQ(Alpha(*penalty), 0.0f);
        EXPECT_FALSE(TransformManager::m_instance->HasTarget(&penalty->m_transform));
    });
}

TEST_F(PenaltyTest, NoSwaysIsHalfASwingLeft)
{
    harness->Run([](GameHarness&) {
        auto penalty = Make(PenaltyTable("0", "0"));
        penalty->Show(TPoint{200, 300});
        Tick();
        Run(48);  // 48 of the 80 ms half swing
        EXPECT_NEAR(penalty->m_transform.GetX(), 194, 0.01);
        Run(32);
        EXPECT_NEAR(penalty->m_transform.GetX(), 190, 0.01);
        Run(480);
        EXPECT_NEAR(penalty->m_transform.GetX(), 190, 0.01);
        EXPECT_NEAR(penalty->m_transform.GetY(), 260, 0.01);
    });
}

TEST_F(PenaltyTest, ASecondShowChargesAgainAndStartsOver)
{
    harness->Run([](GameHarness&) {
        auto penalty = Make();
        PlayerData::m_instance->m_totalTime = 0;
        penalty->Show(TPoint{200, 300});
        Tick();
        Run(160);
        penalty->Show(TPoint{500, 100});
        EXPECT_EQ(PlayerData::m_instance->m_totalTime, 120000u);
        EXPECT_EQ(penalty->m_transform.GetX(), 500);
        EXPECT_EQ(penalty->m_transform.GetY(), 100);
        Tick();  // the fade starts over from opaque
        EXPECT_NEAR(Alpha(*penalty), 1.0f, 0.01f);
        // Nothing of the first run is left to add to the second.
        Run(800);
        EXPECT_NEAR(penalty->m_transform.GetX(), 490, 0.01);
        EXPECT_NEAR(penalty->m_transform.GetY(), 60, 0.01);
        EXPECT_EQ(Alpha(*penalty), 0.0f);
    });
}

TEST_F(PenaltyTest, PauseHoldsTheText)
{
    harness->Run([](GameHarness&) {
        auto penalty = Make();
        penalty->Show(TPoint{200, 300});
        Tick();
        Run(160);
        penalty->Pause();
        float const x = penalty->m_transform.GetX(), y = penalty->m_transform.GetY(), a = Alpha(*penalty);
        Run(2000);
        EXPECT_EQ(penalty->m_transform.GetX(), x);
        EXPECT_EQ(penalty->m_transform.GetY(), y);
        EXPECT_EQ(Alpha(*penalty), a);
        penalty->Resume();
        Run(32);
        EXPECT_LT(penalty->m_transform.GetY(), y);
        Run(800);
        EXPECT_NEAR(penalty->m_transform.GetX(), 190, 0.01);
        EXPECT_NEAR(penalty->m_transform.GetY(), 260, 0.01);
    });
}

TEST_F(PenaltyTest, AHugeSwayCountIsCapped)
{
    harness->Run([](GameHarness&) {
        testing::internal::CaptureStderr();
        auto penalty = Make(PenaltyTable("0", "4e9"));
        std::string const said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(penalty->m_countWaver, 1000u);
        size_t const first = said.find("countwaver");
        EXPECT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find("countwaver", first + 1), std::string::npos) << said;
        // Two thousand swings queued, and the call is back.
        penalty->Show(TPoint{200, 300});
        Tick();
        Run(80);
        EXPECT_NEAR(penalty->m_transform.GetX(), 190, 0.01);
    });
}

}  // namespace
