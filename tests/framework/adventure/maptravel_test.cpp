// The map's travel animation: where the marker starts, stops and leaves,
// the journey's timing and its callback, the rocking that restarts itself,
// the layer and map fades, pausing, the numbered image names, and the
// travel sound with its group fade through the framework audio's fake
// engine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/adventure/mapscript.h"
#include "framework/adventure/maptravel.h"
#include "framework/widgets/animatedbitmap.h"
#include "framework/audio/audiomanager.h"
#include "framework/motion/instruction.h"
#include "framework/audio/volumegroup.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "tests/framework/adventure/map_fixture.h"
#include "tests/framework/audio/audio_fixture.h"

namespace maptest {
namespace {

// Fixture for the travel tests. Each image is one solid colour: the 100 x 40 carriage is the
// marker, region02 is the 300 x 200 journey map checked at the end of the pause test, and hill is
// the 50 x 50 layer and child image.
class TravelTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        Image("carriage.png", 100, 40, {120, 60, 20, 255});
        Image("region02.png", 300, 200, {200, 190, 150, 255});
        Image("hill.png", 50, 50, {20, 120, 20, 255});
    }
    std::unique_ptr<MapTravel> Make(std::string const& description)
    {
        auto table = lua.Table(description);
        return std::make_unique<MapTravel>(table.get());
    }
    // The marker's description: a 100 x 40 carriage, pivot x 50.
    static std::string Marker(std::string const& extra)
    {
        // Callers start extra with a comma because it lands inside the travel table after y = 300.
        // With xcenter 50 the carriage's pivot sits at its middle, which the start and end
        // positions below depend on.
        return "travel = { image = 'carriage.png', xcenter = 50, ycenter = 20, y = 300 " + extra + " }";
    }
    // The marker's translation is in the matrix's third row: m[2][0] holds x and m[2][1] holds y.
    static float MarkerX(MapTravel const& travel) { return travel.GetMarkerPosition().mMatrix.m[2][0]; }
};

TEST_F(TravelTest, MarkerStartsAndEndsOffTheScreenOnBothSides)
{
    // With an 800 wide screen and the carriage's 50 either side of its pivot, d is the larger of
    // midpoint + 50 and 800 − midpoint + 50. The marker starts d + 20 (spacetravelx) left of the
    // midpoint and ends d + 20 right of it. For midpoint 100: d = 750, start 100 − 770 = −670, end
    // 100 + 770 = 870.
    struct Case {
        float midpoint;
        float start, end;
    } const cases[] = {
        {400, -70, 870},   // d = max(450, 450)
        {100, -670, 870},  // d = max(150, 750): both halves the same length
        {700, -70, 1470},  // d = max(750, 150)
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.midpoint);
        auto travel = Make("{ traveltime = 2000, spacetravelx = 20, " +
                           Marker(", midpointx = " + std::to_string(c.midpoint)) + " }");
        // Before StartTravelAnimation the marker is parked at x = −1000, which is left of every
        // start in the cases.
        EXPECT_EQ(MarkerX(*travel), -1000.0f) << "off the screen until it starts";
        travel->StartTravelAnimation(nullptr);
        Tick();
        // The outro easing starts at half of its change.
        EXPECT_NEAR(MarkerX(*travel), (c.start + c.midpoint) / 2, 0.01f);
        EXPECT_EQ(travel->GetMarkerPosition().mMatrix.m[2][1], 300.0f);
        // Half of the 2000 ms journey brings the marker onto the midpoint exactly.
        Tick(1000);
        EXPECT_FLOAT_EQ(MarkerX(*travel), c.midpoint);
        // The second half starts on the tick after the first ends.
        Tick(1032);
        EXPECT_FLOAT_EQ(MarkerX(*travel), c.end);
    }
}

TEST_F(TravelTest, JourneyWaitsAtTheMidpointAndReportsOnceAtItsEnd)
{
    // The returned length is traveltime plus traveldelaytime: 1500 ms to the midpoint, 1000 ms
    // waiting there and 1500 ms to the end.
    auto travel = Make("{ traveltime = 3000, traveldelaytime = 1000, " + Marker(", midpointx = 400") + " }");
    int arrived = 0;
    // arrived counts the calls of the end callback, so the final check also proves it fired only
    // once.
    Callback done{&arrived, &Count};
    EXPECT_EQ(travel->StartTravelAnimation(&done), 4000u);
    // When (ms after the start, to the tick) it reached the midpoint, left
    // it and arrived.
    unsigned int reached = 0, left = 0, end = 0;
    // Samples on every 16 ms tick up to 4400 ms, past the 4000 ms journey, so a late or repeated
    // callback would show.
    for (unsigned int ms = 16; ms <= 4400; ms += 16) {
        Tick();
        float const x = MarkerX(*travel);
        // Exact equality holds because the first half ends on the midpoint itself. The windows
        // below allow a tick or a few of lag after 1500, 2500 and 4000 ms.
        if (!reached && x == 400.0f)
            reached = ms;
        if (reached && !left && x != 400.0f) {
            left = ms;
            // ms_intro keeps it near the midpoint at first.
            EXPECT_LT(x, 401.0f);
        }
        if (!end && arrived)
            end = ms;
    }
    EXPECT_GE(reached, 1500u);
    EXPECT_LE(reached, 1520u);
    EXPECT_GE(left, 2500u);
    EXPECT_LE(left, 2550u);
    EXPECT_GE(end, 4000u);
    EXPECT_LE(end, 4070u);
    EXPECT_EQ(arrived, 1);
    // The end is 400 + 450 (d for midpoint 400), with no spacetravelx in this description.
    EXPECT_FLOAT_EQ(MarkerX(*travel), 850.0f);
}

TEST_F(TravelTest, RockingRestartsThroughItsCallbackAtTheNextUpdate)
{
    auto travel = Make("{ traveltime = 4000, " +
                       Marker(", midpointx = 400, oscillateamount = 6, rotateamount = 0.02, timesecondary = 400") + " }");
    travel->StartTravelAnimation(nullptr);
    // A restart is due right after the start and is consumed only by Update. The test has to call
    // Update itself, both here and inside the loop.
    EXPECT_TRUE(travel->IsRestartDue());
    travel->Update();
    EXPECT_FALSE(travel->IsRestartDue());
    float lowY = 0, highY = 0, lowTurn = 0, highTurn = 0;
    int restarts = 0;
    // The initial Update starts the first 800 ms cycle, so 2400 ms needs exactly two restarts. Y
    // swings over ±oscillateamount and the turn over ±rotateamount.
    for (int i = 0; i < 150; ++i) {  // 2400 ms: three cycles of 800 ms
        Tick();
        if (travel->IsRestartDue()) {
            ++restarts;
            travel->Update();
        }
        TM_Transform2D& motion = travel->GetMarkerMotionTransform();
        lowY = std::min(lowY, motion.GetY());
        highY = std::max(highY, motion.GetY());
        lowTurn = std::min(lowTurn, motion.GetZrotation());
        highTurn = std::max(highTurn, motion.GetZrotation());
    }
    EXPECT_EQ(restarts, 2);
    EXPECT_NEAR(lowY, -6.0f, 0.01f);
    EXPECT_NEAR(highY, 6.0f, 0.01f);
    EXPECT_NEAR(lowTurn, -0.02f, 0.001f);
    EXPECT_NEAR(highTurn, 0.02f, 0.001f);

    // Without either amount nothing ever rocks.
    auto still = Make("{ traveltime = 400, " + Marker(", timesecondary = 400") + " }");
    still->StartTravelAnimation(nullptr);
    EXPECT_FALSE(still->IsRestartDue());
    for (int i = 0; i < 60; ++i) {
        still->Update();
        Tick();
    }
    EXPECT_FALSE(still->IsRestartDue());
    EXPECT_EQ(still->GetMarkerMotion().mMatrix.m[2][1], 0.0f);
    EXPECT_EQ(still->GetMarkerMotionTransform().GetZrotation(), 0.0f);
}

TEST_F(TravelTest, LayersAndMapFadeAndReportTheirEnds)
{
    auto travel = Make("{ layerfadetime = 200, map = 'region%02d.png', " + Marker("") + " }");
    // Both alphas start at 0; the map reaches 1 once the 300 ms crossfade has run through 320 ms
    // of ticks.
    EXPECT_EQ(travel->GetMapAlpha(), 0.0f);
    EXPECT_EQ(travel->GetLayerAlpha(), 0.0f);
    travel->StartCrossfade(300);
    Tick(320);
    EXPECT_FLOAT_EQ(travel->GetMapAlpha(), 1.0f);

    int in = 0, out = 0;
    Callback fadedIn{&in, &Count}, fadedOut{&out, &Count};
    travel->StartFadeInLayers(&fadedIn);
    // 192 ms is short of the 200 ms layerfadetime, so the callback has not fired. The next 32 ms
    // finish the fade.
    Tick(192);
    EXPECT_EQ(in, 0);
    Tick(32);
    EXPECT_EQ(in, 1);
    EXPECT_FLOAT_EQ(travel->GetLayerAlpha(), 1.0f);
    // Fading out reports only to its own callback; in stays 1.
    travel->StartFadeOutLayers(&fadedOut);
    Tick(224);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(in, 1);
    EXPECT_FLOAT_EQ(travel->GetLayerAlpha(), 0.0f);
}

TEST_F(TravelTest, PauseFreezesTheTransformsAndTheBitmaps)
{
    // Location 3 picks region02 through the map's numbered name, one below the location.
    progress.location = 3;
    auto travel = Make("{ traveltime = 2000, layerfadetime = 400, map = 'region%02d.png',"
                       " background = { image = 'hill.png', x = 10, y = 10 },"
                       " foreground = { image = 'hill.png', x = 700, y = 10 }, " +
                       Marker(", midpointx = 400, oscillateamount = 6, timesecondary = 400,"
                              " children = { image = 'hill.png' }") + " }");
    ASSERT_TRUE(travel->GetBackground());
    ASSERT_TRUE(travel->GetForeground());
    ASSERT_TRUE(travel->GetChildren());
    travel->StartCrossfade(400);
    travel->StartFadeInLayers(nullptr);
    travel->StartTravelAnimation(nullptr);
    travel->Update();
    // 96 ms in, every fade and the journey are halfway through their runs, so any movement during
    // the pause would change the values saved below.
    Tick(96);
    // Pause reaches the three bitmaps as well as the transforms, and Resume un-pauses them.
    travel->Pause();
    EXPECT_TRUE(travel->GetBackground()->IsPaused());
    EXPECT_TRUE(travel->GetForeground()->IsPaused());
    EXPECT_TRUE(travel->GetChildren()->IsPaused());
    float const x = MarkerX(*travel);
    float const bob = travel->GetMarkerMotion().mMatrix.m[2][1];
    float const map = travel->GetMapAlpha();
    float const layers = travel->GetLayerAlpha();
    Tick(800);
    EXPECT_EQ(MarkerX(*travel), x);
    EXPECT_EQ(travel->GetMarkerMotion().mMatrix.m[2][1], bob);
    EXPECT_EQ(travel->GetMapAlpha(), map);
    EXPECT_EQ(travel->GetLayerAlpha(), layers);
    travel->Resume();
    EXPECT_FALSE(travel->GetBackground()->IsPaused());
    // After the resume, 2000 ms is enough for the marker to reach 400 + 450 and for the 400 ms map
    // crossfade to finish.
    Tick(2000);
    EXPECT_FLOAT_EQ(MarkerX(*travel), 850.0f);
    EXPECT_FLOAT_EQ(travel->GetMapAlpha(), 1.0f);
    // Drawn without trouble at the end: the map of the journey from 2.
    ASSERT_TRUE(travel->GetMapSprite()->mTexture);
    EXPECT_EQ(travel->GetMapSprite()->mTexture->GetWidth(), 300u);
    Frame([&] {
        travel->Draw();
        travel->PostDraw();
    });
    // The middle of the drawn frame shows the region image's red of 200, so the map sprite drew at
    // full alpha.
    EXPECT_GT(Pixel(150, 100).Red(), 150);
}

TEST_F(TravelTest, WithoutTheTravelTableItIsFatalAndTheMarkerHasNoWidth)
{
    testing::internal::CaptureStderr();
    // Without a travel table an error is logged, yet construction goes on: the marker gets no
    // texture and width 0, and the midpoint defaults to 0.
    auto travel = Make("{ traveltime = 1000 }");
    std::string const said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("ERROR:Cannot find table 'travel' for MapTravel!"), std::string::npos) << said;
    EXPECT_FALSE(travel->GetMarker()->mTexture);
    // The returned length is just traveltime, since no traveldelaytime is given.
    EXPECT_EQ(travel->StartTravelAnimation(nullptr), 1000u);
    Tick();
    // d = max(0 + 0 - 0, 800 + 0 - 0): from -800 towards 0.
    EXPECT_NEAR(MarkerX(*travel), -400.0f, 0.01f);
}

// The single-number form needs exactly one plain integer conversion (%d or %i with flags and
// width). A format with none, or with only an escaped %%, is refused like %s, %n, a precision, a
// length, a * width or a width of 99999.
TEST(NumberedNameTest, OnlyOneIntegerConversionIsAccepted)
{
    struct Case {
        char const* format;
        char const* name;  // null: refused
    } const cases[] = {
        {"maps/route%d.png", "maps/route7.png"},
        {"maps/route%02d.png", "maps/route07.png"},
        {"%-3i|", "7  |"},
        {"100%%/%d", "100%/7"},
        {"maps/route.png", nullptr},
        {"%s", nullptr},
        {"%d%d", nullptr},
        {"%n", nullptr},
        {"%.2d", nullptr},
        {"%ld", nullptr},
        {"%*d", nullptr},
        {"%99999d", nullptr},
        {"route%", nullptr},
        {"%%d", nullptr},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        str name("old");
        // A refused format empties the name, which was "old" before the call, and logs under the
        // given label; an accepted one logs nothing.
        bool const made = nbFormatNumberedName(str(c.format), 7, "Route", &name);
        std::string const said = testing::internal::GetCapturedStderr();
        if (c.name) {
            EXPECT_TRUE(made) << c.format;
            EXPECT_EQ(std::string(name.c_str()), c.name);
            EXPECT_EQ(said, "");
        } else {
            EXPECT_FALSE(made) << c.format;
            EXPECT_EQ(name.length(), 0u) << c.format;
            EXPECT_NE(said.find("Route is not a numbered name"), std::string::npos) << c.format << said;
        }
    }
}

// The travel sound over the sound engine's fake backend: sound 2 ("short").
class TravelSoundTest : public audiotest::AudioTest {
protected:
    // Group 7 starts at full volume 1.0, so the fade below is measured from 1. A TransformManager
    // is created because MapTravel's animations need one.
    void SetUp() override
    {
        AudioTest::SetUp();
        Make();
        transforms = new TransformManager();
        ASSERT_TRUE(audio->AddGroupVolume(-1, 7, 1.0f));
    }
    void TearDown() override
    {
        // The transform singleton is destroyed before the audio fixture tears down.
        Singleton<TransformManager>::Destroy();
        AudioTest::TearDown();
    }
    std::unique_ptr<MapTravel> Travel(std::string const& description)
    {
        TLuaTable* table = Table(description);
        auto travel = std::make_unique<MapTravel>(table);
        // The table is deleted straight after construction, so everything the travel uses from it
        // must be read in the constructor.
        delete table;
        return travel;
    }
    TransformManager* transforms = nullptr;
};

TEST_F(TravelSoundTest, SoundPlaysWithItsGroupFadingAndPausesWithTheJourney)
{
    auto travel = Travel("{ sound = 'short', soundfade = 1000, soundgroupid = 7, traveltime = 2000,"
                         "  travel = { midpointx = 400 } }");
    unsigned int const id = travel->GetSoundId();
    ASSERT_NE(id, 0u);
    // Construction loads the sound under its name and gives it an id, but only
    // StartTravelAnimation plays it.
    EXPECT_EQ(audio->GetStatus(str("short")), AudioManager::kStopped) << "loaded, not playing";
    At(1000);
    travel->StartTravelAnimation(nullptr);
    EXPECT_TRUE(travel->IsSoundPlaying());
    EXPECT_EQ(audio->GetStatus(str("short")), AudioManager::kPlaying);
    GroupVolume* group = audio->FindGroup(7);
    ASSERT_NE(group, nullptr);
    // The group's 1000 ms fade started at 1000 ms, so at 1500 ms the volume is near halfway. By
    // 2200 ms the fade has ended at about 0.
    RunTo(1500);
    EXPECT_TRUE(group->IsFading());
    EXPECT_GT(group->GetEffectiveVolume(), 0.3f);
    EXPECT_LT(group->GetEffectiveVolume(), 0.7f);
    // Pausing and resuming the travel pause and resume the sound's playback status too.
    travel->Pause();
    EXPECT_EQ(audio->GetStatus(str("short")), AudioManager::kPaused);
    travel->Resume();
    EXPECT_EQ(audio->GetStatus(str("short")), AudioManager::kPlaying);
    RunTo(2200);
    EXPECT_FALSE(group->IsFading());
    EXPECT_NEAR(group->GetEffectiveVolume(), 0.0f, 0.01f);
    // Destroying the travel releases its sound: the id no longer finds one.
    travel.reset();
    EXPECT_EQ(audio->GetSound(id), nullptr) << "released with the travel";
}

TEST_F(TravelSoundTest, WithoutASoundNothingPlaysAndNoGroupFades)
{
    // soundgroupid and soundfade alone do nothing; group 7 keeps its full volume and never fades.
    auto travel = Travel("{ soundgroupid = 7, soundfade = 1000, travel = { } }");
    At(1000);
    travel->StartTravelAnimation(nullptr);
    EXPECT_FALSE(travel->IsSoundPlaying());
    RunTo(1500);
    EXPECT_FALSE(audio->FindGroup(7)->IsFading());
    EXPECT_FLOAT_EQ(audio->FindGroup(7)->GetEffectiveVolume(), 1.0f);
}

}  // namespace
}  // namespace maptest
