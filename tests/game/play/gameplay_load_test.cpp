// The play screen's loader: what a location builds, the loader's reports
// for missing tables (after which the screen stays inert), the refused
// minigame names and scene names, and the four script globals.
#include <fstream>
#include <iterator>

#include "framework/adventure/gameplayanimation.h"
#include "framework/adventure/gameplayevent.h"
#include "framework/adventure/gameplayinventory.h"
#include "framework/adventure/gameplayscene.h"
#include "framework/audio/audiomanager.h"
#include "framework/audio/playlist.h"
#include "nblib/script/script.h"
#include "tests/game/play/gameplay_fixture.h"

namespace gameplaytest {
namespace {

namespace fs = std::filesystem;

TEST_F(GameplayTest, ALocationBuildsEverythingItNames)
{
    harness->Run([this](GameHarness&) {
        Gameplay* screen = Open();
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->IsBroken());
        // The screen holds one scene per fixture scene, and each scene's item count matches the
        // fixture's count for it.
        ASSERT_EQ(screen->m_scenes.size(), size_t(LocationShape::kSceneCount));
        for (int i = 0; i < LocationShape::kSceneCount; ++i)
            EXPECT_EQ(screen->m_scenes[i]->m_items.size(), size_t(LocationShape::kItemCounts[i]));
        EXPECT_EQ(screen->m_inventories.size(), size_t(LocationShape::kInventoryCount));
        EXPECT_EQ(screen->m_events.size(), LocationShape::EventNames().size());
        EXPECT_EQ(screen->m_soundEffects.size(), size_t(LocationShape::kSoundEffectCount));
        std::vector<std::string> const animations = LocationShape::AnimationNames();
        ASSERT_EQ(screen->m_animations.size(), animations.size());
        for (size_t i = 0; i < animations.size(); ++i) {
            // Animations are looked up by their declaration order. The index is narrowed to
            // unsigned char, the type the lookup takes.
            GameplayAnimation* a = screen->GetAnimationByIndex(static_cast<unsigned char>(i));
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(std::string(a->m_name.c_str()), animations[i]);
        }
        // The fresh start: every scene's items counted, the first scene
        // entered, the initial event carried out at once.
        EXPECT_EQ(screen->m_hud->m_totalItemParts, unsigned(LocationShape::kTotalItems));
        EXPECT_EQ(screen->m_currentScene, screen->GetScene(str("hall")));
        // Right after Open the first scene is still fading in. Settle below runs frames until
        // play.
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStateSceneChange));
        EXPECT_TRUE(screen->m_hud->HasInventory(str("key")));
        EXPECT_EQ(PlayerData::m_instance->m_gameState, 3);
        ASSERT_NE(screen->m_journal, nullptr);
        // The safe minigame is built but not active, and its dialogue hook is the screen's own
        // hook.
        EXPECT_NE(screen->GetActiveMinigame(), screen->m_minigames[str("safe")]);
        EXPECT_EQ(screen->m_minigames[str("safe")]->m_dialogHook, &screen->m_minigameDialogHook);
        Settle(screen);
        EXPECT_EQ(screen->m_state, unsigned(Gameplay::kStatePlay));
    });
}

TEST_F(GameplayTest, TheTotalDoesNotDependOnTheFirstScene)
{
    LocationOptions options;
    options.activeScene = "attic";
    Write(options);
    harness->Run([&](GameHarness&) {
        Gameplay* screen = Open(options);
        ASSERT_NE(screen, nullptr);
        // With the attic first the total is still 11, because the count runs over all scenes
        // whichever one is entered.
        EXPECT_EQ(screen->m_hud->m_totalItemParts, 11u);
        EXPECT_EQ(screen->m_currentScene, screen->GetScene(str("attic")));
    });
}

TEST_F(GameplayTest, TheLocationNumberChoosesScriptAndPlaylistEntry)
{
    LocationOptions options;
    // Write generates the location's files for this number, so the screen must load its script and
    // playlist entry from them.
    options.location = 7;
    Write(options);
    harness->Run([&](GameHarness&) {
        Gameplay* screen = Open(options);
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->IsBroken());
        EXPECT_EQ(screen->m_scenes.size(), 3u);
    });
}

TEST_F(GameplayTest, TheGroupIdOverridesEverySoundEffectsOwn)
{
    // Group 0 leaves each sound effect's own group. 1001 replaces the group of every sound effect.
    for (int group : {0, 1001}) {
        SCOPED_TRACE(group);
        LocationOptions options;
        options.soundEffectsGroupId = group;
        Write(options);
        harness->Run([&](GameHarness&) {
            Gameplay* screen = Open(options);
            ASSERT_NE(screen, nullptr);
            TScript* script = screen->GetLocationScript();
            // DoLuaString returns 0 on success. The bell's "or 0" turns a missing group into 0.
            ASSERT_EQ(script->DoLuaString(str("gChime = soundeffects[1].groupid; gBell = soundeffects[2].groupid or 0")), 0);
            // With group 0 the chime keeps its own kChimeGroup. With 1001 the chime reads 1001.
            EXPECT_EQ(script->GetGlobalNumber(str("gChime")), group ? group : LocationShape::kChimeGroup);
            // The bell reads 0 under group 0, so it has no group of its own; under 1001 it gets
            // the override.
            EXPECT_EQ(script->GetGlobalNumber(str("gBell")), group);
        });
    }
}

TEST_F(GameplayTest, AMissingTableIsReportedAndNothingMoreIsBuilt)
{
    // Each case leaves out exactly one name: a global of the location script or a key of the
    // screen's style. The other field is empty.
    struct Case {
        char const* scriptGlobal;
        char const* styleKey;
        char const* said;
    } const cases[] = {
        {"inventory", "", "ERROR:scripts/locations/3.lua: missing required key \"inventory\""},
        {"scenes", "", "ERROR:scripts/locations/3.lua: missing required key \"scenes\""},
        {"dialogs", "", "ERROR:scripts/locations/3.lua: missing required key \"dialogs\""},
        {"events", "", "ERROR:scripts/locations/3.lua: missing required key \"events\""},
        {"animations", "", "ERROR:scripts/locations/3.lua: missing required key \"animations\""},
        {"", "modifiers", "ERROR:gameplay: no \"modifiers\" table, the play screen cannot load"},
        {"", "cursors", "ERROR:gameplay: no \"cursors\" table, the play screen cannot load"},
        {"", "tooltip", "ERROR:gameplay: no \"tooltip\" table, the play screen cannot load"},
        {"", "playlist", "ERROR:gameplay: no \"playlist\" table, the play screen cannot load"},
        {"", "dialogs", "ERROR:gameplay: no \"dialogs\" table, the play screen cannot load"},
        {"", "animatedcursorinfo", "ERROR:gameplay: no \"animatedcursorinfo\" table, the play screen cannot load"},
        {"", "tutorials", "ERROR:gameplay: no \"tutorials\" table, the play screen cannot load"},
        {"", "crazyclick", "ERROR:gameplay: no \"crazyclick\" table, the play screen cannot load"},
        {"", "hintpenalty", "ERROR:gameplay: no \"hintpenalty\" table, the play screen cannot load"},
        {"", "hud", "ERROR:gameplay: no GameplayHud window named \"hud\" among its children"},
    };
    // Each case writes its own location files and opens a screen of its own.
    for (Case const& c : cases) {
        // One of the two fields is always empty, so the trace shows just the omitted name.
        SCOPED_TRACE(std::string(c.scriptGlobal) + c.styleKey);
        LocationOptions options;
        options.omitScriptGlobal = c.scriptGlobal;
        options.omitStyleKey = c.styleKey;
        Write(options);
        harness->Run([&](GameHarness&) {
            // The reports go to stderr, so it is captured around Open alone.
            testing::internal::CaptureStderr();
            Gameplay* screen = Open(options);
            std::string const said = testing::internal::GetCapturedStderr();
            ASSERT_NE(screen, nullptr);
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            // The screen still exists but is broken: no scenes and no current scene.
            EXPECT_TRUE(screen->IsBroken());
            EXPECT_TRUE(screen->m_scenes.empty());
            EXPECT_EQ(screen->m_currentScene, nullptr);
            // Frames, clicks, drawing and pause until the quit arrives do
            // nothing.
            EXPECT_FALSE(Click(screen, 150, 150));
            Frames(screen, 5);
            screen->Pause();
            screen->Resume();
            DrawFrame([screen] {
                screen->Draw();
                screen->PostDraw();
            });
            // The level time stays 0, which shows that none of the frames above advanced the
            // screen.
            EXPECT_EQ(screen->m_levelTime, 0u);
        });
    }
}

// A location the style's playlist does not list yet still loads: each
// scene plays the music of the location's name when audio/snd.txt lists it,
// and nothing when it does not; the report says which, once.
TEST_F(GameplayTest, ALocationThePlaylistLacksPlaysTheMusicOfItsName)
{
    // Runs once with snd.txt naming the location's music and once without.
    for (bool const listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "not listed");
        LocationOptions options;
        options.omitStyleKey = "location";
        Write(options);
        if (listed) {
            // The location's music after the fixture's sounds, with the first one's tone.
            fs::path const audio = root / "assets" / "audio";
            // The new sound number follows the fixture's last one. For example, five fixture
            // sounds make it 6.
            std::string const next = std::to_string(LocationShape::SoundNames().size() + 1);
            std::ifstream in(audio / "snd.txt", std::ios::binary);
            std::string list((std::istreambuf_iterator<char>(in)), {});
            // Swaps the text before the file's first comma for the new number, keeps the rest, and
            // appends ",location03," with the number again.
            list = next + list.substr(list.find(',')) + ",location03," + next;
            std::ofstream(audio / "snd.txt", std::ios::binary | std::ios::trunc) << list;
            // The new number needs an audio file of its own, so the fixture's first one is copied
            // under that name.
            fs::copy_file(audio / "1.ogg", audio / (next + ".ogg"), fs::copy_options::overwrite_existing);
        }
        harness->Run([&](GameHarness&) {
            testing::internal::CaptureStderr();
            Gameplay* screen = Open(options);
            std::string const said = testing::internal::GetCapturedStderr();
            ASSERT_NE(screen, nullptr);
            EXPECT_FALSE(screen->IsBroken());
            std::string const report =
                listed ? "No location playlist \"location03\" in the play screen's style: every scene plays the "
                         "music \"location03\""
                       : "No location playlist \"location03\" in the play screen's style, and no sound "
                         "\"location03\" in audio/snd.txt: the location plays no music";
            // The report must appear, and nothing after it may mention location03 again, so it is
            // made once.
            size_t const at = said.find(report);
            EXPECT_NE(at, std::string::npos) << said;
            EXPECT_EQ(said.find("location03", at + report.size()), std::string::npos) << said;
            // A per-scene playlist complaint would mean the fallback had not been applied.
            EXPECT_EQ(said.find("No playlist for scene"), std::string::npos) << said;
            ASSERT_EQ(screen->m_scenes.size(), 3u);
            AudioManager* audio = AudioManager::m_instance;
            // Add yields the track the playlists should hold. Release at the end balances this
            // Add.
            unsigned int const track = listed ? audio->Add(str("location03"), true) : 0;
            for (auto const& scene : screen->m_scenes)
                EXPECT_EQ(scene->m_playlist->GetTracks(),
                          listed ? std::vector<unsigned int>{track} : std::vector<unsigned int>{})
                    << scene->m_name.c_str();
            Settle(screen);
            // After settling, the music's status is 1 when it is listed and 0 when it is not.
            EXPECT_EQ(audio->GetStatus(str("location03")), listed ? 1 : 0);
            if (listed)
                AudioManager::Release(track);
        });
    }
}

TEST_F(GameplayTest, AFirstSceneThatNamesNoSceneStopsTheLoad)
{
    // garden is not one of the fixture's scenes.
    LocationOptions options;
    options.activeScene = "garden";
    Write(options);
    harness->Run([&](GameHarness&) {
        testing::internal::CaptureStderr();
        Gameplay* screen = Open(options);
        std::string const said = testing::internal::GetCapturedStderr();
        ASSERT_NE(screen, nullptr);
        // Both reports are required: first the unknown name, then the refusal to play. Each ends
        // with the FILE: suffix.
        EXPECT_NE(said.find("ERROR:scripts/locations/3.lua: active_scene: scene \"garden\" is not in scenes   FILE:"),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("ERROR:scripts/locations/3.lua: no scene to start in (active_scene \"garden\"), the "
                            "location cannot be played   FILE:"),
                  std::string::npos)
            << said;
        EXPECT_TRUE(screen->IsBroken());
        // The frames change nothing, so the level time stays 0.
        Frames(screen, 3);
        EXPECT_EQ(screen->m_levelTime, 0u);
    });
}

TEST_F(GameplayTest, MinigameNamesStayInTheirFolderAndOnlyMinigamesAreKept)
{
    // A name that would leave the folder, a script whose window is no
    // minigame and one that builds no window.
    std::ofstream(root / "assets" / "scripts" / "locations" / "3.lua", std::ios::app)
        << "\nminigames = { '../evil', 'safe', 'plain', 'empty' }\n";
    // This script sits one folder up from scripts/minigames, where '../evil' would lead.
    WriteAsset("scripts/evil.lua", "gEvilRan = 1");
    WriteAsset("scripts/minigames/plain.lua", "Window{ name = 'plain', x = 0, y = 0, w = 10, h = 10 }");
    WriteAsset("scripts/minigames/empty.lua", "gEmptyRan = 1");
    harness->Run([this](GameHarness&) {
        LocationOptions options;
        testing::internal::CaptureStderr();
        Gameplay* screen = Open(options);
        std::string const said = testing::internal::GetCapturedStderr();
        ASSERT_NE(screen, nullptr);
        EXPECT_FALSE(screen->IsBroken());
        // The global stays unset, which shows the escaping script never ran.
        EXPECT_EQ(Number("gEvilRan"), 0);
        EXPECT_NE(said.find("'../evil'"), std::string::npos) << said;
        // The escaping name is dropped and gets no entry at all.
        EXPECT_EQ(screen->m_minigames.count(str("../evil")), 0u);
        // The others keep an entry, but only safe, which builds a minigame window, has a non-null
        // one.
        ASSERT_EQ(screen->m_minigames.count(str("plain")), 1u);
        EXPECT_EQ(screen->m_minigames[str("plain")], nullptr);
        EXPECT_NE(screen->m_minigames[str("safe")], nullptr);
        EXPECT_EQ(screen->m_minigames[str("empty")], nullptr);
        // Searching again from one past the first match shows the empty script is reported once.
        size_t const report = said.find("'scripts/minigames/empty.lua'");
        EXPECT_NE(report, std::string::npos) << said;
        EXPECT_EQ(said.find("'scripts/minigames/empty.lua'", report + 1), std::string::npos) << "once";
    });
}

TEST_F(GameplayTest, TheFourGlobalsLiveInTheGuiStateAndGoOnlyWhileTheyAreTheScreens)
{
    harness->Run([this](GameHarness&) {
        Gameplay* first = Open();
        ASSERT_NE(first, nullptr);
        TScript* location = first->GetLocationScript();
        for (char const* name : {"GameplayPause", "GameplayResume", "HudLeftClick", "HudRightClick"}) {
            SCOPED_TRACE(name);
            // Each of the four names is a function in the GUI's Lua state.
            Lua((std::string("gType = type(") + name + ")").c_str());
            EXPECT_EQ(String("gType"), "function");
            // The same names are nil inside the location script.
            ASSERT_EQ(location->DoLuaString(str((std::string("gType = type(") + name + ")").c_str())), 0);
            EXPECT_EQ(std::string(location->GetGlobalString(str("gType")).c_str()), "nil");
        }
        // Calling them from the GUI state pauses and resumes the screen.
        Lua("GameplayPause()");
        EXPECT_TRUE(first->m_paused);
        Lua("GameplayResume()");
        EXPECT_FALSE(first->m_paused);

        // A second screen built before the first one goes owns the globals
        // then; the first one's end leaves them.
        Gameplay* second = Open();
        ASSERT_NE(second, nullptr);
        ASSERT_NE(second, first);
        // Deleting the first screen after the second one was built must leave the globals in
        // place.
        first->GetParent()->OrphanChild(first);
        delete first;
        Lua("gType = type(GameplayPause)");
        EXPECT_EQ(String("gType"), "function");
        // The pause now reaches the second screen.
        Lua("GameplayPause()");
        EXPECT_TRUE(second->m_paused);
    });
}

}  // namespace
}  // namespace gameplaytest
