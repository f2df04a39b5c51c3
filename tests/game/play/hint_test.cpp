// The hint meter: its states and transitions, the charge a found object
// saves (and the bonus it plays), the pulse, the hover, the saved level byte,
// a meter set up without its tables, rectangles that give no time to divide
// by, and the split fill on real frames.
#include <cmath>
#include <memory>
#include <vector>

#include "game/play/gameplayhint.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/particlecollection.h"
#include "nblib/script/script.h"
#include "tests/game/play/hud_fixture.h"

namespace {

using hudtest::CallbackProbe;
using hudtest::HudTest;

// 20 x 100 frames: blue background, green fill, red glow, white hilight.
constexpr unsigned int kBlue = 0x0000FF;
constexpr unsigned int kGreen = 0x00FF00;
constexpr unsigned int kRed = 0xFF0000;
constexpr unsigned int kWhite = 0xFFFFFF;

// Emits one short-lived particle a tick while "gActive" is 1, born at the
// bonus progress times 100 on y.
char const kBonus[] = "SetNumParticles(100)\n"
                      "pLife = Allocate(1)\n"
                      "pPosition:Init(Vec2(0, dProgress * 100))\n"
                      "pLife:Anim(pLife + fAge())\n"
                      "Anim(fExpire(fLess(50, pLife)))\n"
                      "function Update(s) if gActive == 1 then CreateParticles(1) end end\n";

// The meter at (100, 50); its fill runs from row `top` (full) to `top + h`.
std::string MeterTable(int top = 0, int h = 100, unsigned int timeToCharge = 1000, char const* extra = "")
{
    return "{ timetocharge = " + std::to_string(timeToCharge) +
           ", timepulse = 160, timehilight = 96, timetodrain = 480, timedecrease = 250,"
           " timebonus = 320, alphaminpulse = 0.25, particlescript = 'assets/fx/bonus.lua',"
           " image = 'images/hint', x = 100, y = 50, bounds = { x = 0, y = 0, w = 20, h = 100 },"
           " sourcerect = { x = 0, y = " +
           std::to_string(top) + ", w = 20, h = " + std::to_string(h) + " } " + extra + "}";
}

class HintTest : public HudTest {
protected:
    HintTest()
    {
        WriteAnimation("images/hint", {{20, 100, 0, 0, 0xFF0000FFu},
                                       {20, 100, 0, 0, 0xFF00FF00u},
                                       {20, 100, 0, 0, 0xFFFF0000u},
                                       {20, 100, 0, 0, 0xFFFFFFFFu}});
        WriteAsset("fx/bonus.lua", kBonus);
        WriteMainLoop("");
    }

    static std::unique_ptr<GameplayHint> Make(std::string const& lua = MeterTable())
    {
        std::unique_ptr<TLuaTable> table = Table(lua);
        return std::make_unique<GameplayHint>(table.get());
    }
    // Ticks with the meter updated after each, as the display does.
    static void Play(GameplayHint& hint, unsigned int ms, TPoint mouse = TPoint{0, 0})
    {
        unsigned int const end = Now() + ms;
        while (static_cast<int>(Now() - end) < 0) {
            Tick();
            hint.Update(mouse);
        }
    }
    // The saved byte.
    static int Saved(GameplayHint const& hint)
    {
        std::vector<unsigned char> bytes;
        hint.GetSaveData(bytes);
        return bytes.size() == 1 ? bytes[0] : -1;
    }
    // The row the fill is drawn from.
    static int Row(GameplayHint const& hint) { return hint.m_sprite->mDrawSpec.mSrcRect.top; }
    static double Active(GameplayHint& hint) { return hint.m_particles.GetScript()->GetGlobalNumber(str("gActive")); }
};

TEST_F(HintTest, StatesFollowTheTable)
{
    harness->Run([](GameHarness&) {
        auto hint = Make();
        CallbackProbe charged;
        hint->m_chargedCallback = &charged.record;
        EXPECT_EQ(hint->m_state, 1u);

        // The display fills a new meter at once; it pulses from the next update.
        hint->Charge(true);
        EXPECT_EQ(hint->m_state, 3u);
        EXPECT_EQ(Row(*hint), 0);
        hint->Update(TPoint{0, 0});
        EXPECT_EQ(hint->m_state, 4u);
        EXPECT_EQ(charged.calls, 1);
        EXPECT_FALSE(charged.withTransform);

        // A hint drains it; it stays empty until the play screen restarts it.
        hint->RemoveCharge();
        EXPECT_EQ(hint->m_state, 2u);
        Play(*hint, 1000);
        EXPECT_EQ(hint->m_state, 2u);
        EXPECT_EQ(Row(*hint), 100);

        hint->Charge(false);
        EXPECT_EQ(hint->m_state, 1u);
        hint->Update(TPoint{0, 0});
        EXPECT_EQ(hint->m_state, 2u);
        Play(*hint, 500);
        EXPECT_EQ(hint->m_state, 2u);
        EXPECT_NEAR(Row(*hint), 50, 3);
        Play(*hint, 532);
        EXPECT_EQ(Row(*hint), 0);
        EXPECT_GE(hint->m_state, 3u);
        EXPECT_EQ(charged.calls, 2);

        // Restarting a full meter fades its glow out.
        hint->Charge(false);
        EXPECT_EQ(hint->m_state, 1u);
        Run(200);
        EXPECT_EQ(hint->m_glowSpec.mAlpha, 0.0f);

        unsigned char const full = 0;
        hint->SetSaveData(&full);
        EXPECT_EQ(hint->m_state, 3u);
        unsigned char const half = 50;
        hint->SetSaveData(&half);
        EXPECT_EQ(hint->m_state, 2u);
    });
}

TEST_F(HintTest, APulseDipsToItsLowAlphaAndComesBack)
{
    harness->Run([](GameHarness&) {
        auto hint = Make();
        hint->Charge(true);
        hint->Update(TPoint{0, 0});
        Tick();  // the pulse's first step, at its start
        EXPECT_NEAR(hint->m_glowSpec.mAlpha, 1.0f, 0.01f);
        Run(80);
        EXPECT_GT(hint->m_glowSpec.mAlpha, 0.25f);
        EXPECT_LT(hint->m_glowSpec.mAlpha, 1.0f);
        Run(80);  // T
        EXPECT_FLOAT_EQ(hint->m_glowSpec.mAlpha, 0.25f);
        EXPECT_EQ(hint->m_state, 4u);
        Run(176);  // 2T, and the tick that starts the way up
        EXPECT_FLOAT_EQ(hint->m_glowSpec.mAlpha, 1.0f);
        EXPECT_EQ(hint->m_state, 3u);
        hint->Update(TPoint{0, 0});
        EXPECT_EQ(hint->m_state, 4u);
    });
}

TEST_F(HintTest, AFoundObjectSavesChargeTime)
{
    harness->Run([](GameHarness&) {
        // "timetocharge" 1000 over 100 rows, 250 ms saved: 25 rows.
        struct Case {
            char const* what;
            unsigned int charged;  // ms of charge before the object is found
        } const cases[] = {{"early", 160}, {"half way", 480}, {"fewer than 25 rows left", 800}};
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            auto hint = Make();
            CallbackProbe charged;
            hint->m_chargedCallback = &charged.record;
            hint->Charge(false);
            hint->Update(TPoint{0, 0});
            Play(*hint, c.charged);
            float const before = hint->m_levelTransform.GetY();
            hint->DecreaseHintTime();
            if (before - 25 <= 0) {
                EXPECT_EQ(hint->m_state, 3u);
                EXPECT_EQ(Row(*hint), 0);
                // The charge that was under way (due in about 200 ms) does not
                // end in a second pulse within the first one.
                Play(*hint, 300);
                EXPECT_EQ(charged.calls, 1);
                continue;
            }
            EXPECT_FLOAT_EQ(hint->m_levelTransform.GetY(), before - 25);
            EXPECT_EQ(hint->m_state, 2u);
            // The rest of the charge in its share of the 1000 ms.
            unsigned int const rest = static_cast<unsigned int>(10 * (before - 25));
            unsigned int const start = Now();
            while (hint->m_state == 2u && Now() - start < 2000)
                Play(*hint, 16);
            EXPECT_NEAR(static_cast<double>(Now() - start), rest, 33.0);
            EXPECT_EQ(Row(*hint), 0);
        }
    });
}

TEST_F(HintTest, OnlyAMovingLevelTakesAFoundObject)
{
    harness->Run([](GameHarness&) {
        auto hint = Make();
        hint->Charge(false);  // 1
        hint->DecreaseHintTime();
        EXPECT_EQ(hint->m_state, 1u);
        hint->Charge(true);  // 3
        hint->DecreaseHintTime();
        EXPECT_EQ(hint->m_state, 3u);
        hint->Update(TPoint{0, 0});  // 4
        hint->DecreaseHintTime();
        EXPECT_EQ(hint->m_state, 4u);
        EXPECT_EQ(Active(*hint), 0);
        EXPECT_FALSE(TransformManager::m_instance->HasTarget(&hint->m_bonusTransform));

        // Draining after a hint: the level moves up and charges from there.
        hint->RemoveCharge();
        Play(*hint, 240);
        float const before = hint->m_levelTransform.GetY();
        ASSERT_GT(before, 30);
        hint->DecreaseHintTime();
        EXPECT_FLOAT_EQ(hint->m_levelTransform.GetY(), before - 25);
        Play(*hint, 48);
        EXPECT_LT(hint->m_levelTransform.GetY(), before - 25);  // now charging, not draining
        Play(*hint, 1000);
        EXPECT_GE(hint->m_state, 3u);
    });
}

TEST_F(HintTest, TheBonusFeedsItsParticles)
{
    harness->Run([](GameHarness&) {
        auto hint = Make();
        hint->Charge(false);
        hint->Update(TPoint{0, 0});
        Play(*hint, 160);
        EXPECT_EQ(Active(*hint), 0);
        hint->DecreaseHintTime();
        EXPECT_EQ(Active(*hint), 1);
        Play(*hint, 160);
        float const progress = hint->m_progressSource.m_value.x;
        EXPECT_GT(progress, 0.3f);
        EXPECT_LT(progress, 0.7f);
        EXPECT_GT(hint->m_particles.GetParticleCount(), 0u);
        // The newest particle was born at the progress of its tick.
        float const* newest = hint->m_particles.GetParticles()->GetLive().back();
        EXPECT_NEAR(newest[1], progress * 100, 0.01);
        Play(*hint, 200);
        EXPECT_FLOAT_EQ(hint->m_progressSource.m_value.x, 1.0f);
        EXPECT_EQ(Active(*hint), 0);
        Play(*hint, 100);
        EXPECT_EQ(hint->m_particles.GetParticleCount(), 0u);
    });
}

TEST_F(HintTest, TheHilightNeedsAPulsingMeterUnderTheMouse)
{
    harness->Run([](GameHarness&) {
        struct Case {
            TPoint mouse;
            bool over;
        } const cases[] = {
            {{100, 50}, true},  {{119, 149}, true}, {{120, 100}, false},
            {{110, 150}, false}, {{99, 100}, false}, {{110, 49}, false},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << c.mouse.x << "," << c.mouse.y);
            auto hint = Make();
            hint->Charge(true);
            hint->Update(c.mouse);
            EXPECT_EQ(hint->m_hover, c.over);
            Play(*hint, 112, c.mouse);
            EXPECT_FLOAT_EQ(hint->m_hilightSpec.mAlpha, c.over ? 1.0f : 0.0f);
            // Off again when the mouse leaves.
            Play(*hint, 128, TPoint{0, 0});
            EXPECT_FALSE(hint->m_hover);
            EXPECT_FLOAT_EQ(hint->m_hilightSpec.mAlpha, 0.0f);
        }
        // Not while the meter charges, even over it.
        auto hint = Make();
        hint->Charge(false);
        Play(*hint, 112, TPoint{110, 100});
        EXPECT_FALSE(hint->m_hover);
        EXPECT_EQ(hint->m_hilightSpec.mAlpha, 0.0f);
    });
}

TEST_F(HintTest, EverySavedByteRestoresWithinTheFill)
{
    harness->Run([](GameHarness&) {
        // Fill rows 20 (full) to 120 (empty).
        auto hint = Make(MeterTable(20, 100));
        for (int b = 0; b < 256; ++b) {
            SCOPED_TRACE(b);
            unsigned char const byte = static_cast<unsigned char>(b);
            hint->SetSaveData(&byte);
            int const row = std::min(std::max(b, 20), 120);
            EXPECT_EQ(Row(*hint), row);
            EXPECT_EQ(Saved(*hint), row);
            EXPECT_EQ(hint->m_state >= 3, row == 20);
        }
        // A part-charged meter charges on in the proportional time: 600 ms
        // for the 60 rows from 80.
        unsigned char const byte = 80;
        hint->SetSaveData(&byte);
        Play(*hint, 288);  // 272 ms of the move: 27 rows
        EXPECT_NEAR(Row(*hint), 53, 1);
        Play(*hint, 336);
        EXPECT_GE(hint->m_state, 3u);
    });
}

TEST_F(HintTest, TheSavedByteIsTheRowsLowByte)
{
    harness->Run([](GameHarness&) {
        // Rows 250 (full) to 350 (empty).
        auto hint = Make(MeterTable(250, 100));
        hint->Charge(true);
        EXPECT_EQ(Saved(*hint), 250);
        hint->RemoveCharge();
        Play(*hint, 560);
        EXPECT_EQ(Row(*hint), 350);
        EXPECT_EQ(Saved(*hint), 350 - 256);
    });
}

TEST_F(HintTest, AMeterWithoutItsTablesIsReportedAndInert)
{
    harness->Run([](GameHarness&) {
        struct Case {
            char const* table;
            char const* said;
        } const cases[] = {
            {"{ sourcerect = { x = 0, y = 0, w = 20, h = 100 } }",
             "ERROR: No bounds table for hintinfo!   FILE:gameplayhint LINE:39"},
            {"{ bounds = { x = 0, y = 0, w = 20, h = 100 } }",
             "ERROR: No sourcerect table for hintinfo!   FILE:gameplayhint LINE:47"},
        };
        for (auto const& c : cases) {
            SCOPED_TRACE(c.table);
            testing::internal::CaptureStderr();
            auto hint = Make(c.table);
            std::string const said = testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            hint->Charge(true);
            hint->Update(TPoint{0, 0});
            hint->DecreaseHintTime();
            hint->RemoveCharge();
            unsigned char const byte = 7;
            hint->SetSaveData(&byte);
            Tick(4);
            hint->Draw(TDrawSpec());
            EXPECT_EQ(hint->m_state, 1u);
            for (TM_Transform* t : {&hint->m_glowTransform, &hint->m_hilightTransform, &hint->m_levelTransform,
                                    &hint->m_bonusTransform})
                EXPECT_FALSE(TransformManager::m_instance->HasTarget(t));
            EXPECT_EQ(Saved(*hint), 0);  // the display's record keeps its size
        }
    });
}

TEST_F(HintTest, NoFillRowsOrNoChargeTimeFillAtOnce)
{
    harness->Run([](GameHarness&) {
        struct Case {
            char const* what;
            int h;
            unsigned int timeToCharge;
        } const cases[] = {{"a fill of no height", 0, 1000}, {"no charge time", 100, 0}};
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            auto hint = Make(MeterTable(0, c.h, c.timeToCharge));
            hint->Charge(false);
            hint->Update(TPoint{0, 0});
            ASSERT_EQ(hint->m_state, 2u);
            hint->DecreaseHintTime();
            EXPECT_EQ(hint->m_state, 3u);
            EXPECT_EQ(Row(*hint), 0);
            EXPECT_FALSE(std::isnan(hint->m_levelTransform.GetY()));
            // A saved row charges on at once as well.
            unsigned char const byte = 60;
            hint->SetSaveData(&byte);
            Tick();
            hint->Update(TPoint{0, 0});
            EXPECT_GE(hint->m_state, 3u);
        }
    });
}

TEST_F(HintTest, TheFillIsDrawnFromItsRowDown)
{
    harness->Run([](GameHarness&) {
        auto hint = Make();
        hint->Charge(false);
        hint->Update(TPoint{0, 0});
        Play(*hint, 400);
        int const row = Row(*hint);
        ASSERT_GT(row, 30);
        ASSERT_LT(row, 70);
        DrawFrame([&] { hint->Draw(TDrawSpec()); });
        EXPECT_EQ(Pixel(110, 50), kBlue);
        EXPECT_EQ(Pixel(110, 50 + row - 1), kBlue);
        EXPECT_EQ(Pixel(110, 50 + row), kGreen);
        EXPECT_EQ(Pixel(110, 149), kGreen);
        EXPECT_EQ(Pixel(110, 150), 0u);
        // The display's position moves it all.
        DrawFrame([&] { hint->Draw(TDrawSpec(TVec2(200, 0))); });
        EXPECT_EQ(Pixel(310, 50 + row - 1), kBlue);
        EXPECT_EQ(Pixel(310, 50 + row), kGreen);

        // Full: the glow covers the fill; under the mouse the hilight covers both.
        hint->Charge(true);
        hint->Update(TPoint{0, 0});
        DrawFrame([&] { hint->Draw(TDrawSpec()); });
        EXPECT_EQ(Pixel(110, 51), kRed);
        EXPECT_EQ(Pixel(110, 149), kRed);
        Play(*hint, 128, TPoint{110, 100});
        DrawFrame([&] { hint->Draw(TDrawSpec()); });
        EXPECT_EQ(Pixel(110, 51), kWhite);
    });
}

}  // namespace
