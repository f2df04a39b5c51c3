// The location map as the game's scripts open it: a description and images
// written into a temporary assets folder, the window script opening it in a
// modal, framework ticks by hand and the player's progress at a chosen
// location. The sequence from overview to arrival, the route growing in
// each direction, the dots and the route image of the location, the hand
// over from the play screen to a full map (with its fade command and its
// script globals), the background and foreground messages with the "menu"
// button, pausing, and the fatal reports of a broken description.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "framework/adventure/map.h"
#include "framework/adventure/maptravel.h"
#include "framework/widgets/qfbutton.h"
#include "nblib/render/sprite.h"
#include "nblib/render/texture.h"
#include "nblib/window/modalwindow.h"
#include "tests/framework/adventure/map_fixture.h"
#include "tests/framework/screens/screens_fixture.h"
#include "tests/support/errorlog.h"

namespace maptest {
namespace {

// A map for location 3 unless the test says otherwise: the overview lasts
// 200 ms, the zoom 160, the layers fade in 96; the journey takes 2000 ms
// with the route growing in the given direction from (100, 200).
std::string Description(int direction = 3, std::string const& extra = "")
{
    std::string locations;
    for (int l = 1; l <= 3; ++l) {
        char key[16];
        std::snprintf(key, sizeof key, "location%02d", l);
        locations += std::string(key) + " = { travel = 'road', largecenterx = 400, largecentery = 300,"
                     " scalemaplarge = 2, pathx = 100, pathy = 200, direction = " + std::to_string(direction) +
                     ", text = { { x = 20, y = 20, w = 300, h = 40, text = 'Road to Emberwick',"
                     " font = { 'fonts/sans.mvec', 20, { 1, 1, 1, 1 } } } } }, ";
    }
    return "name = 'map', x = 0, y = 0, w = 800, h = 600, fade = true, skipintro = true, fadetime = 64,"
           " dot = 'images/dot.png', largemap = 'images/large.png', path = 'images/route%02d.png',"
           " dots = { location01 = { x = 100, y = 120 }, location02 = { x = 500, y = 420 } },"
           " locations = { " + locations + " },"
           " travel = { road = { map = 'images/region%02d.png', traveltime = 2000, layerfadetime = 96,"
           "   travel = { image = 'images/carriage.png', xcenter = 50, ycenter = 20, midpointx = 400, y = 300 } } },"
           " modifiers = { timeshowlargemap = 200, timemapcrossfade = 160, timescreenfade = 96 }," + extra;
}

class MapTest : public frameworktest::ScreensTest {
protected:
    void SetUp() override
    {
        ScreensTest::SetUp();
        manager->AddWindowType(str("Map"), Map::ClassId());
        manager->AddWindowType(str("Button"), QFButton::ClassId());
        unsigned char const parchment[4] = {220, 200, 150, 255};
        unsigned char const ink[4] = {90, 40, 20, 255};
        WriteImage("images/large.png", 800, 600, parchment);
        WriteImage("images/dot.png", 12, 12, ink);
        WriteImage("images/region02.png", 800, 600, parchment);
        WriteImage("images/route02.png", 200, 100, ink);
        WriteImage("images/route00.png", 60, 30, ink);
        WriteImage("images/carriage.png", 100, 40, ink);
        mkdir((mRoot + "/assets/fonts").c_str(), 0755);
        std::ifstream in(NB_BIN_DIR "/assets/fonts/sans.mvec", std::ios::binary);
        std::ofstream(mRoot + "/assets/fonts/sans.mvec", std::ios::binary) << in.rdbuf();
        progress.location = 3;
        // The game's flow: a counting ContinueMap, and the map script that
        // the map itself reopens as a full map screen.
        WriteMapScript(Description());
    }
    void WriteMapScript(std::string const& description)
    {
        WriteAsset("scripts/map.lua",
                   "local t = gDialogTable or {}\n"
                   "MakeDialog{ Map{ " + description +
                       " body = t.body, fadeout = t.fadeout,\n"
                       "  Button{ name = 'menu', x = 700, y = 10, w = 40, h = 40,"
                       "          command = function() gMenu = (gMenu or 0) + 1 end } } }\n");
    }
    // The title screen, then optionally the play screen, and the map over them.
    void Open(bool overGameplay = false)
    {
        WriteAsset("scripts/mainloop.lua",
                   std::string("function ContinueMap() gContinued = (gContinued or 0) + 1 end\n"
                               "return function()\n"
                               "  PushModal( 'title' )\n") +
                       (overGameplay ? "  PushModal( 'gameplay' )\n" : "") +
                       "  repeat DisplayDialog{ 'scripts/map.lua' } until not gReopen\n"
                       "  while true do WaitForMessage() end\n"
                       "end\n");
        Scan();
        ASSERT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
        Frames(2);
        Tick(0);
    }
    Map* TheMap() { return Find<Map>("map"); }
    // Closes the map; the script opens it again from the map script as it
    // now stands.
    void Reopen()
    {
        Lua("PopModal( 'scripts/map.lua' )");
        Frames(2);
        Tick(0);
    }
    // Ticks while the map is in the state (at most four seconds).
    void TickThrough(Map* map, unsigned int state)
    {
        for (int i = 0; i < 250 && map->GetMapState() == state; ++i)
            Tick();
    }
    void Post(int type)
    {
        manager->PostWindowMessage(new TMessage(type, str()));
        manager->DispatchMessages();
    }

    FakeProgress progress;
};

TEST_F(MapTest, RunsFromOverviewThroughZoomAndTravelToArrival)
{
    Open();
    Map* map = TheMap();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->IsSetUp());
    EXPECT_TRUE(map->IsStandalone());
    EXPECT_EQ(progress.gameState, 1);
    EXPECT_EQ(progress.saves, 1);
    EXPECT_EQ(map->GetLargeMap()->mChildren.size(), 2u) << "dots of locations 1 and 2";
    EXPECT_EQ(map->GetLargeMap()->mChildren[1]->mDrawSpec.mMatrix.m[2][0], 100.0f) << "500 - 400";
    ASSERT_TRUE(map->GetRoute()->mTexture);
    EXPECT_EQ(map->GetRoute()->mTexture->GetWidth(), 200u) << "route02";
    EXPECT_EQ(map->GetTexts().size(), 1u);

    EXPECT_EQ(map->GetMapState(), Map::kOverview);
    Tick(160);
    EXPECT_EQ(map->GetMapState(), Map::kOverview);
    Tick(48);
    EXPECT_EQ(map->GetMapState(), Map::kZoom);
    Tick(160);
    EXPECT_FLOAT_EQ(map->GetLargeMap()->mDrawSpec.mMatrix.m[0][0], 2.0f) << "zoomed";
    EXPECT_FLOAT_EQ(map->GetTravel()->GetMapAlpha(), 1.0f);
    EXPECT_EQ(map->GetMapState(), Map::kZoom) << "until the layers are in";
    TickThrough(map, Map::kZoom);
    EXPECT_EQ(map->GetMapState(), Map::kTravel);
    EXPECT_EQ(Global("gContinued"), 0);
    Draw();  // every layer of the travel state draws
    TickThrough(map, Map::kTravel);
    EXPECT_EQ(map->GetMapState(), Map::kArrived);
    Tick();
    TRect const& whole = map->GetRoute()->mDrawSpec.mSrcRect;
    EXPECT_EQ(whole.right, 200);
    EXPECT_EQ(whole.bottom, 100);
    EXPECT_EQ(Global("gContinued"), 1);
    // Its buttons are off now, so no second press; and the script's skip
    // button does nothing more while the screen fades out.
    Lua("FadeOut( '' )");
    Lua("MapButtonPress()");
    Tick(500);
    EXPECT_EQ(Global("gContinued"), 1);
}

TEST_F(MapTest, RouteGrowsInEachDirection)
{
    // After 1000 of 2000 ms the 200 x 100 route is revealed by a = 100, b = 50.
    struct Case {
        int direction;
        TRect source;
        TVec2 centre;
    } const cases[] = {
        {0, {100, 50, 300, 150}, {-100, -50}},
        {1, {0, 50, 200, 150}, {0, -50}},
        {2, {100, 0, 200, 50}, {-100, 0}},
        {3, {0, 0, 100, 50}, {0, 0}},
        {4, {0, 50, 200, 100}, {0, -50}},
        {5, {0, 0, 200, 50}, {0, 0}},
        {6, {0, 0, 100, 100}, {0, 0}},
        {7, {100, 0, 200, 100}, {-100, 0}},
        {8, {0, 0, 0, 0}, {0, 0}},  // hidden
    };
    Lua("gReopen = true");
    Open();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.direction);
        WriteMapScript(Description(c.direction));
        Reopen();
        Map* map = TheMap();
        ASSERT_NE(map, nullptr);
        TickThrough(map, Map::kOverview);
        TickThrough(map, Map::kZoom);
        ASSERT_EQ(map->GetMapState(), Map::kTravel);
        Tick();      // the reveal starts
        Tick(1000);  // halfway
        Tick(0);     // the map reads it
        TDrawSpec const& spec = map->GetRoute()->mDrawSpec;
        EXPECT_EQ(spec.mSrcRect.left, c.source.left);
        EXPECT_EQ(spec.mSrcRect.top, c.source.top);
        EXPECT_EQ(spec.mSrcRect.right, c.source.right);
        EXPECT_EQ(spec.mSrcRect.bottom, c.source.bottom);
        EXPECT_EQ(spec.mCenter, c.centre);
    }
}

TEST_F(MapTest, FirstLocationHasNoDotsAndTheRouteFromZero)
{
    progress.location = 1;
    Open();
    Map* map = TheMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->GetLargeMap()->mChildren.empty());
    ASSERT_TRUE(map->GetRoute()->mTexture);
    EXPECT_EQ(map->GetRoute()->mTexture->GetWidth(), 60u) << "route00";
}

TEST_F(MapTest, MissingDotIsSkippedWithALogLine)
{
    progress.location = 3;
    WriteMapScript(Description(3) + " dots = { location02 = { x = 500, y = 420 } },");
    std::string const said = testsupport::ErrorLogOf([&] { Open(); });
    Map* map = TheMap();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsSetUp());
    EXPECT_EQ(map->GetLargeMap()->mChildren.size(), 1u);
    EXPECT_NE(said.find("No dot for location 01"), std::string::npos) << said;
}

TEST_F(MapTest, OverThePlayScreenItFadesInClosesItAndOpensAFullMap)
{
    Open(true);
    Map* first = TheMap();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->IsStandalone());
    EXPECT_EQ(first->GetMapState(), Map::kScreenFade);
    EXPECT_LT(first->GetScreenFadeAlpha(), 0.01f);
    QFButton* menu = Find<QFButton>("menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->m_disabled);
    // The command handed over holds quotes, a backslash and a line end.
    std::string const command = "gOut = \"say \\\"hi\\\"\" .. 'back\\\\slash'\ngDone = 1";
    first->FadeOut(str(command.c_str()));
    EXPECT_EQ(std::string(first->GetStoredCommand().c_str()), command);
    EXPECT_EQ(first->GetState(), GameWindow::kActive) << "not faded itself";
    Tick(48);
    EXPECT_GT(first->GetScreenFadeAlpha(), 0.0f);
    EXPECT_LT(first->GetScreenFadeAlpha(), 1.0f);
    Draw();
    Tick(64);
    // The play screen is gone and a full map stands in its place.
    Frames(2);
    Tick(0);
    for (TModalWindow* modal : manager->GetModalStack())
        EXPECT_NE(std::string(modal->GetName().c_str()), "gameplay");
    Map* full = TheMap();
    ASSERT_NE(full, nullptr);
    ASSERT_NE(full, first);
    EXPECT_TRUE(full->IsStandalone());
    EXPECT_EQ(full->GetMapState(), Map::kOverview);
    EXPECT_EQ(std::string(full->GetCommand().c_str()), command);
    EXPECT_EQ(full->GetState(), GameWindow::kFadingOut);
    // The globals call the full map, also once the first is deleted.
    Lua("PauseMap()");
    EXPECT_TRUE(full->IsMapPaused());
    Lua("ResumeMap()");
    EXPECT_FALSE(full->IsMapPaused());
    // The command runs intact once the full map has faded out.
    for (int i = 0; i < 20 && Global("gDone") != 1; ++i)
        Tick();
    EXPECT_EQ(script->GetGlobalString(str("gOut")), str("say \"hi\"back\\slash"));
}

// A question asked over the map (Escape's) as its fade ends is not closed
// with the play screen: the swap waits until it is answered.
TEST_F(MapTest, TheSwapToTheFullMapWaitsForADialogOverIt)
{
    Open(true);
    Map* first = TheMap();
    ASSERT_NE(first, nullptr);
    Lua("PushModal( 'question' )");
    Tick(48);
    Tick(64);
    Frames(2);
    Tick(0);
    Tick();
    auto names = [&] {
        std::vector<std::string> out;
        for (TModalWindow* modal : manager->GetModalStack())
            out.push_back(modal->GetName().c_str());
        return out;
    };
    std::vector<std::string> const waiting = names();
    EXPECT_NE(std::find(waiting.begin(), waiting.end(), "gameplay"), waiting.end()) << "the play screen stays";
    EXPECT_NE(std::find(waiting.begin(), waiting.end(), "question"), waiting.end()) << "the question stays";
    Lua("PopModal( 'question' )");
    Frames(2);
    Tick(0);
    Tick();
    Frames(2);
    Tick(0);
    std::vector<std::string> const after = names();
    EXPECT_EQ(std::find(after.begin(), after.end(), "gameplay"), after.end()) << "the play screen is gone";
    Map* full = TheMap();
    ASSERT_NE(full, nullptr);
    EXPECT_NE(full, first);
    EXPECT_TRUE(full->IsStandalone());
}

TEST_F(MapTest, BackgroundFiresMenuOnceAndPausingFreezesEverything)
{
    Open();
    Map* map = TheMap();
    ASSERT_NE(map, nullptr);
    Tick(208);
    ASSERT_EQ(map->GetMapState(), Map::kZoom);
    Tick(48);
    Post(TMessage::kUserMessageBase + 1);
    EXPECT_EQ(Global("gMenu"), 1);
    Lua("PauseMap()");  // what the pause menu does
    EXPECT_TRUE(map->IsMapPaused());
    Post(TMessage::kUserMessageBase + 1);
    EXPECT_EQ(Global("gMenu"), 1) << "already paused";

    float const scale = map->GetLargeMap()->mDrawSpec.mMatrix.m[0][0];
    float const alpha = map->GetTravel()->GetMapAlpha();
    Tick(2000);
    EXPECT_EQ(map->GetMapState(), Map::kZoom);
    EXPECT_EQ(map->GetLargeMap()->mDrawSpec.mMatrix.m[0][0], scale);
    EXPECT_EQ(map->GetTravel()->GetMapAlpha(), alpha);
    // The framework resumes everything when the game comes back; the map
    // pauses itself again.
    transforms->Resume();
    Post(TMessage::kUserMessageBase + 2);
    EXPECT_TRUE(map->IsMapPaused());
    Tick(500);
    EXPECT_EQ(map->GetLargeMap()->mDrawSpec.mMatrix.m[0][0], scale);
    Lua("ResumeMap()");
    TickThrough(map, Map::kZoom);
    EXPECT_EQ(map->GetMapState(), Map::kTravel);
    EXPECT_FLOAT_EQ(map->GetLargeMap()->mDrawSpec.mMatrix.m[0][0], 2.0f);
}

TEST_F(MapTest, BrokenDescriptionsAreFatalAndNothingRuns)
{
    struct Case {
        char const* extra;
        char const* said;
        unsigned int location;
    } const cases[] = {
        {"dots = false,", "ERROR: No dots table for Map!", 3},
        {"locations = 1,", "ERROR: No locations table for Map!", 3},
        {"travel = 'x',", "ERROR: No travel table for Map!", 3},
        {"modifiers = nil,", "ERROR: No modifiers table for Map!", 3},
        {"", "ERROR: No location data for location 07!", 7},
        {"travel = { }, ", "ERROR:road   FILE:", 3},
        {"", "", 3},
    };
    Lua("gReopen = true");
    Open();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.extra);
        progress.location = c.location;
        WriteMapScript(Description(3) + c.extra);
        std::string const said = testsupport::ErrorLogOf([&] { Reopen(); });
        Map* map = TheMap();
        ASSERT_NE(map, nullptr);
        if (!*c.said) {
            EXPECT_TRUE(map->IsSetUp());
        } else {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_FALSE(map->IsSetUp());
            Tick(1000);
            EXPECT_EQ(map->GetMapState(), Map::kOverview);
        }
    }
}

}  // namespace
}  // namespace maptest
