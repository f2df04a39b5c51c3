// The bomb: building and its reports, the layout that never starts a wire
// home, the click rules, the end of a swap and the defusing, the skip that
// sends misplaced wires home, pause, the wire's highlight and travel, the
// drawing order read back from offscreen frames, and teardown in the middle
// of a swap.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/audio/soundeffect.h"
#include "framework/core/descriptionkeys.h"
#include "framework/core/settings.h"
#include "framework/motion/transformmanager.h"
#include "framework/widgets/qfbutton.h"
#include "game/minigames/minigamebomb.h"
#include "game/minigames/minigamejigsaw.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/render/animsprite.h"
#include "nblib/window/windowmanager.h"
#include "tests/game/minigames/puzzle_fixture.h"
#include "tests/support/errorlog.h"

namespace {

// Wire bodies: 20 x 100 from their top-left corner, one colour per frame.
constexpr unsigned int kWireColours[] = {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffff00, 0xffff00ff};
constexpr unsigned int kLedOff = 0xff400000;
constexpr unsigned int kLedOn = 0xff00c0c0;
constexpr unsigned int kTipColour = 0xffffffff;
constexpr unsigned int kPanelColour = 0xff808080;

struct BombParts {
    std::map<std::string, std::string> parts = {
        {"base", "modifiers = {}, hintpenalty = { timepenalty = 1000, timefloat = 100, "
                 "font = { 'fonts/none', 12, { 1, 1, 1, 1 } }, text = 'penalty', w = 100, h = 20 }, "
                 "finale = { particlescript = 'gActive = 0', particlelength = 100 }, "
                 "skipbar = { barwidth = 10, timetofillmin = 100000 }"},
        {"overlay", "overlay = { image = 'bomb/panel.png', x = 50, y = 100 }"},
        {"info", "timerollovermove = 100, timerolloveralpha = 100, timelift = 50, timetravel = 100, "
                 "distancerollover = -10, distancelift = -40, alpharollover = 0.5, "
                 "image = 'bomb/wires', led = 'bomb/led', tip = 'bomb/tip.png', "
                 "ledxoffset = 5, ledyoffset = 80, tipxoffset = 5, tipyoffset = -20"},
        {"wires", Wires(3)},
        {"cliprect", "cliprect = { 0, 0, 800, 600 }"},
        {"sounds", "soundbombbeep = { sounds = { 'beep' }, loop = true, delay = 100000 }"},
        {"skipdelay", "skipdelay = 100"},
    };

    // Wires 1 to n at x = 100, 200, ... with home sockets in that order.
    static std::string Wires(int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += "wire" + std::to_string(i + 1) + " = { index = " + std::to_string(i) +
                    ", x = " + std::to_string(100 * (i + 1)) + ", y = 200 }, ";
        return text;
    }

    std::string Description(char const* type = "MinigameBomb") const
    {
        std::string text = std::string("MakeDialog{ ") + type + "{ name = 'bomb', x = 0, y = 0, w = 800, h = 600";
        for (auto const& [key, part] : parts) {
            if (part.empty() || key == "info" || key == "wires")
                continue;
            text += ",\n  " + part;
        }
        if (!parts.at("wires").empty() || !parts.at("info").empty()) {
            text += ",\n  wires = { ";
            if (!parts.at("info").empty())
                text += "info = { " + parts.at("info") + " }, ";
            text += parts.at("wires") + "}";
        }
        return text + " } }\n";
    }
};

class BombTest : public puzzletest::PuzzleTest, public BombParts {
protected:
    BombTest()
    {
        WriteMainLoop("");
        std::vector<hudtest::FlatFrame> wires;
        for (unsigned int colour : kWireColours)
            wires.push_back({20, 100, 0, 0, colour});
        WriteAnimation("bomb/wires", wires);
        WriteAnimation("bomb/led", {{10, 10, 0, 0, kLedOff}, {10, 10, 0, 0, kLedOn}});
        locationtest::WriteFlatPng(root / "assets", "bomb/tip.png", kTipColour, 10, 20);
        // The panel covers the tips' band only: y 100 to 190.
        locationtest::WriteFlatPng(root / "assets", "bomb/panel.png", kPanelColour, 600, 90);
    }

    MinigameBomb* Build(unsigned int seed = 1)
    {
        std::srand(seed);
        return BuildFrom<MinigameBomb>(Description(), "bomb");
    }

    MinigameBomb* BuildPlaying(unsigned int seed = 1)
    {
        SkipTutorialSeen();
        return StartPlaying(Build(seed));
    }

    // The middle of the body of the wire now at list place k.
    static TPoint At(MinigameBomb* bomb, std::size_t k)
    {
        TVec3 const p = bomb->m_wires[k]->Position();
        return TPoint{static_cast<int>(p.x) + 10, static_cast<int>(p.y) + 50};
    }
    static std::vector<int> Indices(MinigameBomb* bomb)
    {
        std::vector<int> out;
        for (auto const& wire : bomb->m_wires)
            out.push_back(wire->m_index);
        return out;
    }
    // Swaps the wires at places a and b and waits for the swap to end.
    static void Swap(MinigameBomb* bomb, std::size_t a, std::size_t b)
    {
        TPoint const first = At(bomb, a);
        TPoint const second = At(bomb, b);
        ASSERT_TRUE(bomb->OnMouseDown(first));
        ASSERT_TRUE(bomb->OnMouseDown(second));
        FramesFor(bomb, 400);
        ASSERT_EQ(bomb->m_swapping, 0u);
    }
    // Swaps until every wire is home (a selection sort by swaps).
    static void Solve(MinigameBomb* bomb)
    {
        for (std::size_t k = 0; k < bomb->m_wires.size(); ++k) {
            if (bomb->m_wires[k]->m_index == static_cast<int>(k))
                continue;
            for (std::size_t j = k + 1; j < bomb->m_wires.size(); ++j)
                if (bomb->m_wires[j]->m_index == static_cast<int>(k))
                    Swap(bomb, k, j);
        }
    }
};

TEST_F(BombTest, TheRowMakesTheBombWhichKnowsItsKindsAndKeys)
{
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = Build();
        ASSERT_NE(bomb, nullptr);
        EXPECT_STREQ(bomb->GetTypeName(), "MinigameBomb");
        EXPECT_TRUE(bomb->IsKindOf(MinigameBomb::ClassId()));
        EXPECT_TRUE(bomb->IsKindOf(TWindow::ClassId()));
        EXPECT_FALSE(bomb->IsKindOf(MinigameJigsaw::ClassId()));
        EXPECT_FALSE(bomb->IsKindOf(QFButton::ClassId()));
        EXPECT_EQ(MinigameBomb::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameBomb")));
        EXPECT_FALSE(bomb->m_broken);
        ASSERT_EQ(bomb->m_wires.size(), 3u);
        EXPECT_EQ(bomb->m_skipDelay, 100);
        EXPECT_EQ(bomb->m_clipRect.right, 800u);
        EXPECT_EQ(bomb->m_clipRect.bottom, 600u);
        EXPECT_NE(bomb->m_soundBombBeep, nullptr);
        EXPECT_EQ(bomb->m_soundCablePull, nullptr);
        MinigameBombWire const& wire = *bomb->m_wires[0];
        EXPECT_EQ(wire.m_timeLift, 50u);
        EXPECT_FLOAT_EQ(wire.m_distanceLift, -40.0f);
        EXPECT_EQ(wire.m_state, 0u);
        EXPECT_FLOAT_EQ(wire.m_highlightSpec.mAlpha, 0.0f);

        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameBomb");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "Minigame");
        for (char const* nested : {"MinigameBomb.overlay", "MinigameBomb.wires", "MinigameBomb.wire", "MinigameBomb.info"})
            EXPECT_NE(nbFindDescriptionSchema(nested), nullptr) << nested;
    });
}

TEST_F(BombTest, FaultsAreReportedOnceAndLeaveABrokenBombWithoutWires)
{
    struct Case {
        char const* part;
        std::string value;
        char const* message;
    } const cases[] = {
        {"overlay", "", "ERROR: No overlay table for MinigameBomb!"},
        {"wires", "", ""},  // with "info" gone too: no "wires" table
        {"info", "", "ERROR: No info table for wires for MinigameBomb!"},
        {"cliprect", "", "ERROR: No cliprect table for MinigameBomb!"},
        // One wire, or indices that are not 0 .. n - 1 each once, have no
        // solution: the layout would loop for ever or the skip read past
        // the list.
        {"wires", "wire1 = { index = 0, x = 100, y = 200 }, ", "ERROR: The wires of MinigameBomb"},
        {"wires", "wire1 = { index = 0, x = 100 }, wire2 = { index = 0, x = 200 }, ", "ERROR: The wires of MinigameBomb"},
        {"wires", "wire1 = { index = 0, x = 100 }, wire2 = { index = 2, x = 200 }, ", "ERROR: The wires of MinigameBomb"},
        {"wires", "wire1 = { index = -1, x = 100 }, wire2 = { index = 0, x = 200 }, ", "ERROR: The wires of MinigameBomb"},
        // Sockets all at one x: no order of the list ever moves a wire.
        {"wires", "wire1 = { index = 0, x = 100 }, wire2 = { index = 1, x = 100 }, ",
         "ERROR: No wire layout without a wire in its home socket for MinigameBomb!"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.part + (" = " + c.value));
        BombParts saved = *this;
        parts[c.part] = c.value;
        std::string message = c.message;
        if (std::string(c.part) == "wires" && c.value.empty()) {
            parts["info"].clear();
            message = "ERROR: No wires table for MinigameBomb!";
        }
        Restart();
        harness->Run([&](GameHarness&) {
            MinigameBomb* bomb = nullptr;
            std::string const log = testsupport::ErrorLogOf([&] { bomb = Build(); });
            ASSERT_NE(bomb, nullptr);
            EXPECT_NE(log.find(message), std::string::npos) << log;
            EXPECT_NE(log.find("minigamebomb"), std::string::npos) << log;
            EXPECT_EQ(log.find("FILE:minigamebomb "), log.rfind("FILE:minigamebomb ")) << log;
            EXPECT_TRUE(bomb->m_broken);
            EXPECT_TRUE(bomb->m_wires.empty());
            // Sounds are made once the four tables are there.
            EXPECT_EQ(bomb->m_soundBombBeep == nullptr, message.find(" table ") != std::string::npos);
            // A broken bomb neither ticks, draws, takes the mouse nor skips
            // into a read past its list.
            bomb->m_state = kMinigamePlaying;
            EXPECT_TRUE(bomb->OnTaskAnimate());
            EXPECT_FALSE(bomb->OnMouseDown(TPoint{110, 250}));
            bomb->StartFinale(true);
        });
        static_cast<BombParts&>(*this) = saved;
    }
}

TEST_F(BombTest, NoWireEverStartsHome)
{
    for (int count : {2, 5}) {
        parts["wires"] = Wires(count);
        for (unsigned int seed = 1; seed <= 25; ++seed) {
            SCOPED_TRACE(std::to_string(count) + " wires, seed " + std::to_string(seed));
            Restart();
            harness->Run([&](GameHarness&) {
                MinigameBomb* bomb = Build(seed);
                ASSERT_NE(bomb, nullptr);
                ASSERT_FALSE(bomb->m_broken);
                ASSERT_EQ(bomb->m_wires.size(), static_cast<std::size_t>(count));
                std::vector<float> xs;
                for (std::size_t k = 0; k < bomb->m_wires.size(); ++k) {
                    EXPECT_NE(bomb->m_wires[k]->m_index, static_cast<int>(k));
                    // The list is in socket order, and the sockets are the
                    // script's.
                    xs.push_back(bomb->m_wires[k]->Position().x);
                    EXPECT_FLOAT_EQ(xs.back(), 100.0f * static_cast<float>(k + 1));
                    EXPECT_EQ(bomb->m_wires[k]->LedFrame(), 0);
                }
                if (count == 2) {
                    EXPECT_EQ(Indices(bomb), (std::vector<int>{1, 0}));
                }
            });
        }
    }
}

TEST_F(BombTest, ClicksSelectDeselectAndSwap)
{
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = BuildPlaying();
        ASSERT_NE(bomb, nullptr);
        std::vector<int> const start = Indices(bomb);

        // Beside every wire: not used, the selection stays.
        EXPECT_FALSE(bomb->OnMouseDown(TPoint{50, 250}));
        EXPECT_EQ(bomb->m_selected, -1);
        EXPECT_TRUE(bomb->OnMouseDown(At(bomb, 0)));
        EXPECT_EQ(bomb->m_selected, 0);
        EXPECT_TRUE(bomb->m_wires[0]->m_state & MinigameBombWire::kSelected);
        EXPECT_FALSE(bomb->OnMouseDown(TPoint{50, 250}));
        EXPECT_EQ(bomb->m_selected, 0);
        // The same wire again: deselected.
        EXPECT_TRUE(bomb->OnMouseDown(At(bomb, 0)));
        EXPECT_EQ(bomb->m_selected, -1);
        EXPECT_FALSE(bomb->m_wires[0]->m_state & MinigameBombWire::kSelected);

        // A second wire: the two swap list places at once and travel.
        MinigameBombWire* first = bomb->m_wires[0].get();
        MinigameBombWire* third = bomb->m_wires[2].get();
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 0)));
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 2)));
        EXPECT_EQ(bomb->m_swapping, 1u);
        EXPECT_EQ(bomb->m_selected, -1);
        EXPECT_EQ(bomb->m_wires[0].get(), third);
        EXPECT_EQ(bomb->m_wires[2].get(), first);
        EXPECT_TRUE(first->m_state & MinigameBombWire::kTravelling);
        EXPECT_FALSE(first->m_state & MinigameBombWire::kSelected);
        // The clicked wire reports the end of the swap.
        EXPECT_EQ(third->m_pendingCallback, &bomb->m_plugCallback);
        EXPECT_EQ(first->m_pendingCallback, nullptr);

        // While travelling, paused or out of play no click is used.
        EXPECT_FALSE(bomb->OnMouseDown(TPoint{210, 250}));
        FramesFor(bomb, 400);
        EXPECT_EQ(bomb->m_swapping, 0u);
        // They exchanged x and kept their y.
        EXPECT_FLOAT_EQ(third->Position().x, 100.0f);
        EXPECT_FLOAT_EQ(first->Position().x, 300.0f);
        EXPECT_FLOAT_EQ(first->Position().y, 200.0f);
        EXPECT_EQ(Indices(bomb), (std::vector<int>{start[2], start[1], start[0]}));

        bomb->Pause();
        EXPECT_FALSE(bomb->OnMouseDown(At(bomb, 0)));
        bomb->Resume();
        bomb->m_state = kMinigameDialog;
        EXPECT_FALSE(bomb->OnMouseDown(At(bomb, 0)));
        bomb->m_state = kMinigamePlaying;
        EXPECT_EQ(bomb->m_selected, -1);

        // Overlapping wires: the one further left in the list wins.
        bomb->m_wires[1]->m_image->mDrawSpec.SetPosition(105, 200);
        EXPECT_TRUE(bomb->OnMouseDown(TPoint{115, 250}));
        EXPECT_EQ(bomb->m_selected, 0);
    });
}

TEST_F(BombTest, EveryEndOfASwapSetsEveryLedAndTheLastDefusesOnce)
{
    parts["wires"] = Wires(4);
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = BuildPlaying(3);
        ASSERT_NE(bomb, nullptr);
        SoundEffect* beep = bomb->m_soundBombBeep.get();
        ASSERT_NE(beep, nullptr);
        EXPECT_GE(beep->GetCountdown(), 0);  // armed by the start

        // A swap of two misplaced wires: every LED is set, not only theirs.
        Solve(bomb);
        for (std::size_t k = 0; k < bomb->m_wires.size(); ++k)
            EXPECT_EQ(bomb->m_wires[k]->LedFrame(), 1) << k;
        EXPECT_TRUE(bomb->m_completed);
        EXPECT_FALSE(bomb->m_skipped);
        EXPECT_NE(bomb->m_state, unsigned(kMinigamePlaying));
        EXPECT_EQ(beep->GetCountdown(), -1);
        // A second plug end changes nothing.
        bomb->PlugComplete(nullptr);
        EXPECT_FALSE(bomb->m_skipped);
        EXPECT_NE(bomb->m_state, unsigned(kMinigamePlaying));
    });
}

TEST_F(BombTest, ASwapEndingDuringTheHelpDefusesOncePlayGoesOn)
{
    parts["wires"] = Wires(2);
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = BuildPlaying();
        ASSERT_NE(bomb, nullptr);
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 0)));
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 1)));
        bomb->m_state = kMinigameDialog;  // the help is up
        FramesFor(bomb, 400);
        EXPECT_EQ(bomb->m_swapping, 0u);
        EXPECT_FALSE(bomb->m_completed);
        bomb->m_state = kMinigamePlaying;
        Frames(bomb);
        EXPECT_TRUE(bomb->m_completed);
        EXPECT_FALSE(bomb->m_skipped);
        EXPECT_EQ(bomb->m_soundBombBeep->GetCountdown(), -1);
    });
}

TEST_F(BombTest, ASkipSendsOnlyMisplacedWiresHomeStaggered)
{
    // Sockets 0 and 1 swapped, 2 home, 3 and 4 swapped: four travel.
    parts["wires"] = Wires(5);
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = BuildPlaying();
        ASSERT_NE(bomb, nullptr);
        auto& wires = bomb->m_wires;
        std::stable_sort(wires.begin(), wires.end(), [](auto const& a, auto const& b) { return a->m_index < b->m_index; });
        int const order[] = {1, 0, 2, 4, 3};
        std::vector<std::shared_ptr<MinigameBombWire>> placed;
        for (int k = 0; k < 5; ++k) {
            placed.push_back(wires[static_cast<std::size_t>(order[k])]);
            placed.back()->m_image->mDrawSpec.SetPosition(100.0f * static_cast<float>(k + 1), 200);
        }
        wires = placed;

        bomb->SkipMinigame();
        EXPECT_TRUE(bomb->m_completed);
        EXPECT_TRUE(bomb->m_skipped);
        // LEDs at once; the list keeps its order.
        for (auto const& wire : wires)
            EXPECT_EQ(wire->LedFrame(), wire->m_index == 2 ? 0 : 1) << wire->m_index;
        EXPECT_EQ(Indices(bomb), (std::vector<int>{1, 0, 2, 4, 3}));
        EXPECT_FALSE(wires[2]->m_state & MinigameBombWire::kTravelling);

        // Delays 0, d, 2d, 3d in list order: at 60 ms only the first has
        // left its socket; at 160 the second too, and so on.
        auto lifted = [&](std::size_t k) { return wires[k]->Position().y < 199.0f; };
        FramesFor(bomb, 64);
        EXPECT_TRUE(lifted(0));
        EXPECT_FALSE(lifted(1));
        FramesFor(bomb, 112);
        EXPECT_TRUE(lifted(1));
        EXPECT_FALSE(lifted(3));
        FramesFor(bomb, 800);
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_FLOAT_EQ(wires[k]->Position().x, 100.0f * static_cast<float>(wires[k]->m_index + 1)) << k;
            EXPECT_FLOAT_EQ(wires[k]->Position().y, 200.0f) << k;
        }
    });
}

TEST_F(BombTest, ASkipDuringASwapSettlesItFirst)
{
    parts["wires"] = Wires(3);
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = BuildPlaying(2);
        ASSERT_NE(bomb, nullptr);
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 0)));
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 1)));
        FramesFor(bomb, 96);  // both wires in the air
        MinigameBombWire* reporter = bomb->m_wires[0].get();
        ASSERT_TRUE(reporter->m_state & MinigameBombWire::kTravelling);
        bomb->SkipMinigame();
        EXPECT_EQ(bomb->m_swapping, 0u);
        FramesFor(bomb, 1000);
        // Every wire home, each once; no second finale came from the swap.
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(bomb->m_wires[k]->Position().x, 100.0f * static_cast<float>(bomb->m_wires[k]->m_index + 1));
            EXPECT_FLOAT_EQ(bomb->m_wires[k]->Position().y, 200.0f);
        }
        EXPECT_TRUE(bomb->m_skipped);
        EXPECT_NE(bomb->m_state, unsigned(kMinigamePlaying));
    });
}

TEST_F(BombTest, PauseFreezesTheTravelButNotTheHighlight)
{
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = BuildPlaying();
        ASSERT_NE(bomb, nullptr);
        MinigameBombWire* hovered = bomb->m_wires[2].get();
        TPoint const over = At(bomb, 2);
        MouseAt(over.x, over.y);
        Frames(bomb);
        EXPECT_TRUE(hovered->m_state & MinigameBombWire::kHighlighted);

        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 0)));
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 1)));
        MinigameBombWire* moving = bomb->m_wires[0].get();
        FramesFor(bomb, 48);
        bomb->Pause();
        TVec3 const frozen = moving->Position();
        float const glow = hovered->m_highlightSpec.mAlpha;
        Run(300);
        EXPECT_FLOAT_EQ(moving->Position().x, frozen.x);
        EXPECT_FLOAT_EQ(moving->Position().y, frozen.y);
        EXPECT_NE(hovered->m_highlightSpec.mAlpha, glow);
        bomb->Resume();
        FramesFor(bomb, 400);
        EXPECT_EQ(bomb->m_swapping, 0u);
    });
}

TEST_F(BombTest, TheHighlightFollowsHoverAndSelection)
{
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = BuildPlaying();
        ASSERT_NE(bomb, nullptr);
        MinigameBombWire* wire = bomb->m_wires[1].get();
        TPoint const over = At(bomb, 1);
        MouseAt(over.x, over.y);
        FramesFor(bomb, 160);
        // Risen by distancerollover and glowing.
        EXPECT_FLOAT_EQ(wire->m_highlightSpec.Position().y, -10.0f);
        EXPECT_GT(wire->m_highlightSpec.mAlpha, 0.0f);
        // The glow pulses between 0 and alpharollover while hovered.
        float low = 1.0f, high = 0.0f;
        for (int i = 0; i < 20; ++i) {
            Frames(bomb);
            low = std::min(low, wire->m_highlightSpec.mAlpha);
            high = std::max(high, wire->m_highlightSpec.mAlpha);
        }
        EXPECT_LT(low, 0.1f);
        EXPECT_GT(high, 0.4f);
        EXPECT_LE(high, 0.5f);
        EXPECT_FLOAT_EQ(wire->m_highlightSpec.Position().y, -10.0f);

        // Selected, it stays highlighted when the mouse leaves.
        ASSERT_TRUE(bomb->OnMouseDown(over));
        MouseAt(10, 10);
        FramesFor(bomb, 200);
        EXPECT_TRUE(wire->m_state & MinigameBombWire::kHighlighted);
        // Deselected, it ends on the next tick.
        ASSERT_TRUE(bomb->OnMouseDown(over));
        Frames(bomb);
        EXPECT_FALSE(wire->m_state & MinigameBombWire::kHighlighted);
        FramesFor(bomb, 200);
        EXPECT_FLOAT_EQ(wire->m_highlightSpec.mAlpha, 0.0f);
        EXPECT_FLOAT_EQ(wire->m_highlightSpec.Position().y, 0.0f);
    });
}

TEST_F(BombTest, TheLedHidesWhileTravellingAndThePanelCoversTheTips)
{
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = BuildPlaying();
        ASSERT_NE(bomb, nullptr);
        TRenderer* renderer = TRenderer::GetInstance();
        MinigameBombWire* wire = bomb->m_wires[0].get();
        unsigned int const body = kWireColours[wire->m_index] & 0xffffff;
        DrawFrame([&] {
            renderer->PushClippingRectangle(TURect{0, 0, 800, 600});
            bomb->Draw();
        });
        EXPECT_EQ(Pixel(110, 250), body) << "the body";
        EXPECT_EQ(Pixel(108, 283), kLedOff & 0xffffff) << "the LED over the body";
        EXPECT_EQ(Pixel(108, 185), kPanelColour & 0xffffff) << "the panel over the tip";
        EXPECT_EQ(Pixel(108, 195), kTipColour & 0xffffff) << "the tip below the panel";

        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 0)));
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 1)));
        // Hidden for the whole travel, even where the body has not moved.
        wire->m_image->mDrawSpec.SetPosition(100, 200);
        DrawFrame([&] {
            renderer->PushClippingRectangle(TURect{0, 0, 800, 600});
            bomb->Draw();
        });
        EXPECT_EQ(Pixel(108, 283), body) << "no LED while travelling";

        // The clip rectangle cuts the drawing.
        bomb->m_clipRect = TURect{0, 0, 105, 600};
        DrawFrame([&] {
            renderer->PushClippingRectangle(TURect{0, 0, 800, 600});
            bomb->Draw();
        });
        EXPECT_EQ(Pixel(102, 250), body);
        EXPECT_EQ(Pixel(110, 250), 0u) << "outside the clip";
    });
}

// Destroyed mid-swap and mid-highlight: the wires' transforms leave the
// manager with their callbacks, and nothing is called afterwards (ASan
// would see a call into the freed bomb).
TEST_F(BombTest, DestroyedMidSwapNothingIsCalledLater)
{
    harness->Run([this](GameHarness&) {
        MinigameBomb* bomb = BuildPlaying();
        ASSERT_NE(bomb, nullptr);
        TPoint const over = At(bomb, 2);
        MouseAt(over.x, over.y);
        Frames(bomb);
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 0)));
        ASSERT_TRUE(bomb->OnMouseDown(At(bomb, 1)));
        FramesFor(bomb, 48);
        std::vector<TM_Transform*> transforms;
        for (auto const& wire : bomb->m_wires) {
            transforms.push_back(&wire->m_travelTransform);
            transforms.push_back(&wire->m_highlightTransform);
        }
        ASSERT_TRUE(TransformManager::m_instance->HasTarget(transforms[0]));
        bomb->GetParent()->OrphanChild(bomb);
        delete bomb;
        for (TM_Transform* t : transforms)
            EXPECT_FALSE(TransformManager::m_instance->HasTarget(t));
        Run(1000);
    });
}

TEST_F(BombTest, TheSwapCallbackIsPassedOnOnce)
{
    std::string const info = "{ timelift = 10, timetravel = 10 }";
    harness->Run([&](GameHarness&) {
        std::unique_ptr<TLuaTable> a(Table("{ index = 0, x = 100, y = 200 }"));
        std::unique_ptr<TLuaTable> b(Table("{ index = 1, x = 200, y = 200 }"));
        std::unique_ptr<TLuaTable> shared(Table(info));
        MinigameBombWire first(a.get(), shared.get());
        MinigameBombWire second(b.get(), shared.get());
        hudtest::CallbackProbe probe;
        first.SwapWithWire(&second, &probe.record);
        Run(200);
        EXPECT_EQ(probe.calls, 1);
        EXPECT_TRUE(probe.withTransform);
        EXPECT_EQ(first.m_pendingCallback, nullptr);
        EXPECT_FALSE(first.m_state & MinigameBombWire::kTravelling);
        EXPECT_FALSE(second.m_state & MinigameBombWire::kTravelling);
        // A second travel without a callback passes nothing on.
        first.StartTravel(second.Position(), 0);
        Run(200);
        EXPECT_EQ(probe.calls, 1);
        EXPECT_FALSE(first.m_state & MinigameBombWire::kTravelling);
    });
}

}  // namespace
