// The jar puzzle: the type's row and kinds, where the pieces start, the
// staggered slides home after the entrance and when play follows, and the
// cases with no outward direction or no piece at all.
#include <cmath>
#include <string>

#include "framework/core/descriptionkeys.h"
#include "game/minigames/minigamejar.h"
#include "tests/game/minigames/variant_fixture.h"

namespace {

using varianttest::VariantTest;

bool Near(TVec2 a, TVec2 b, float tolerance = 0.01f)
{
    return std::abs(a.x - b.x) < tolerance && std::abs(a.y - b.y) < tolerance;
}

class JarTest : public VariantTest {
protected:
    JarTest() { parts["keys"] = "introslidetime = 500, introslidetimedelay = 100, introslidedistance = 300"; }
};

TEST_F(JarTest, TheRowMakesAJarWhichKnowsItsKinds)
{
    parts["keys"] = "introslidetime = 250.9, introslidetimedelay = -5, introslidedistance = 12";
    harness->Run([this](GameHarness&) {
        MinigameJar* jar = BuildAs<MinigameJar>("MinigameJar");
        ASSERT_NE(jar, nullptr);
        EXPECT_STREQ(jar->GetTypeName(), "MinigameJar");
        EXPECT_EQ(MinigameJar::ClassId(), Manager()->GetWindowTypes().FindWindowType(str("MinigameJar")));
        EXPECT_TRUE(jar->IsKindOf(MinigameJar::ClassId()));
        EXPECT_TRUE(jar->IsKindOf(MinigameJigsaw::ClassId()));
        EXPECT_TRUE(jar->IsKindOf(TWindow::ClassId()));
        EXPECT_EQ(jar->m_introSlideTime, 250u);
        EXPECT_EQ(jar->m_introSlideTimeDelay, 0u);
        EXPECT_EQ(jar->m_introSlideDistance, 12u);
        TDescriptionSchema const* schema = nbFindDescriptionSchema("MinigameJar");
        ASSERT_NE(schema, nullptr);
        EXPECT_STREQ(schema->base, "MinigameJigsaw");
        EXPECT_NE(nbFindDescriptionKey(*schema, "introslidedistance"), nullptr);
    });
}

TEST(JarIntroStart, PiecesStartOnTheRayFromTheCentre)
{
    struct Case {
        TVec2 home;
        unsigned int distance;
        TVec2 start;
    } const cases[] = {
        {{500, 300}, 300, {800, 300}},
        {{400, 100}, 300, {400, -200}},
        {{100, 700}, 500, {-200, 1100}},  // 3-4-5: 500 farther along
        {{500, 300}, 0, {500, 300}},
        // The centre itself has no outward direction: it starts at home.
        {{400, 300}, 300, {400, 300}},
    };
    for (Case const& c : cases) {
        TVec2 const got = MinigameJar::IntroStart(c.home, c.distance);
        EXPECT_TRUE(Near(got, c.start, 0.05f))
            << c.home.x << "," << c.home.y << " +" << c.distance << " -> " << got.x << "," << got.y;
    }
}

TEST_F(JarTest, PiecesArePushedOutAtTheStartAndSlideHomeAfterTheEntrance)
{
    // Five pieces; the homes include the centre itself.
    parts["pieces"] = "pieces = { { index = 0, x = 500, y = 300 }, { index = 1, x = 400, y = 100 }, "
                      "{ index = 2, x = 400, y = 300 }, { index = 3, x = 100, y = 300 }, "
                      "{ index = 3, x = 400, y = 500 } }";
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 } } }";
    harness->Run([this](GameHarness&) {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        MinigameJar* jar = BuildAs<MinigameJar>("MinigameJar");
        ASSERT_NE(jar, nullptr);
        ASSERT_EQ(jar->m_pieces.size(), 5u);
        jar->StartMinigame();
        for (auto const& piece : jar->m_pieces) {
            EXPECT_TRUE(Near(Position(piece.get()), MinigameJar::IntroStart(piece->m_home, 300), 0.05f));
            EXPECT_TRUE(Near(MinigameJar::IntroStart(piece->m_home, 300), piece->m_home) ==
                        Near(piece->m_home, TVec2(400, 300)));
        }
        std::vector<TVec2> starts;
        for (auto const& piece : jar->m_pieces)
            starts.push_back(Position(piece.get()));

        // The window fades in over 0 ms: the entrance ends on the first tick
        // and the slides begin on the next.
        Frames(jar);
        EXPECT_EQ(jar->m_state, kMinigameEntering);
        unsigned int const entered = Now();
        // The k-th piece of the (shuffled) list leaves at k x 100 ms and
        // arrives 500 ms later. The centre piece starts at home, so nothing
        // of its slide can be seen: where it lands in the list depends on
        // every draw of the seeded shuffle's generator before the build.
        auto centre = [&](std::size_t k) { return Near(jar->m_pieces[k]->m_home, TVec2(400, 300)); };
        auto moved = [&](std::size_t k) { return !Near(Position(jar->m_pieces[k].get()), starts[k], 0.5f); };
        auto home = [&](std::size_t k) { return Near(Position(jar->m_pieces[k].get()), jar->m_pieces[k]->m_home, 0.05f); };
        FramesFor(jar, 250);  // 256 ms: the first three gone, the last two waiting
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ(moved(k), k < 3 && !centre(k)) << k;
        EXPECT_EQ(jar->m_state, kMinigameEntering);
        // No piece can be taken while they fly.
        TVec2 const p = Position(jar->m_pieces[0].get());
        Click(jar, static_cast<int>(p.x) + 5, static_cast<int>(p.y) + 5);
        EXPECT_EQ(jar->m_heldPiece, nullptr);

        while (Now() - entered < 880)
            Frames(jar);
        // 880 ms: all but the last have arrived.
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_EQ(home(k), k < 4 || centre(k)) << k;
        EXPECT_EQ(jar->m_state, kMinigameEntering);
        while (Now() - entered < 940)
            Frames(jar);
        for (std::size_t k = 0; k < 5; ++k)
            EXPECT_TRUE(home(k)) << k;
        // No intro dialog hook: play follows the last arrival.
        EXPECT_EQ(jar->m_state, kMinigamePlaying);
    });
}

TEST_F(JarTest, WithNoDistanceThePiecesStartHomeAndTheEntranceStillWaits)
{
    parts["keys"] = "introslidetime = 500, introslidetimedelay = 0, introslidedistance = 0";
    harness->Run([this](GameHarness&) {
        PlayerData::m_instance->m_tutorialsShown = 0x80;
        MinigameJar* jar = BuildAs<MinigameJar>("MinigameJar");
        ASSERT_NE(jar, nullptr);
        jar->StartMinigame();
        for (auto const& piece : jar->m_pieces)
            EXPECT_TRUE(Near(Position(piece.get()), piece->m_home));
        Frames(jar);
        FramesFor(jar, 400);
        EXPECT_EQ(jar->m_state, kMinigameEntering);
        FramesFor(jar, 200);
        EXPECT_EQ(jar->m_state, kMinigamePlaying);
    });
}

TEST_F(JarTest, AJarWithNoPiecesEndsItsEntranceAtOnce)
{
    parts["pieces"] = "pieces = {}";
    // A slot waiting for a piece keeps the puzzle unsolved.
    parts["slots"] = "slots = { slot00 = { x = 150, y = 150, index = { 0 } } }";
    harness->Run([this](GameHarness&) {
        MinigameJar* jar = PlayAs<MinigameJar>("MinigameJar");
        ASSERT_NE(jar, nullptr);
        EXPECT_TRUE(jar->m_pieces.empty());
        Frames(jar, 2);
        EXPECT_EQ(jar->m_state, kMinigamePlaying);
    });
}

}  // namespace
