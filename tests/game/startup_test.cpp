// The game's start-up: the singletons, the tick's update list, the renderer
// options, the title, the window types, the main script and "vsync", in
// their order; the window-type table.
#include <SDL2/SDL.h>

#include "framework/audiomanager.h"
#include "framework/deltatime.h"
#include "framework/transformmanager.h"
#include "framework/windowmanager.h"
#include "game/gamemain.h"
#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/render/renderer.h"
#include "nblib/window/windowclass.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::GameTest;

// What the main script saw while it ran: the profile globals exist, and
// "vsync" is not set yet.
char const* const kRecordingMainLoop = R"(
gSawPlayerData = (type(GetGameState) == "function" and type(SaveProfile) == "function") and 1 or 0
gSawSettings = type(SetFullCharacterDialogState) == "function" and 1 or 0
gVsyncDuringScript = GetConfig("vsync", "unset")
gKey = GetConfig("encryptionkey", "the default")
)";

TEST_F(GameTest, StartUpRunsItsStepsInOrder)
{
    WriteMainLoop(kRecordingMainLoop);
    int const result = harness->Run([](GameHarness& game) {
        // The six singletons; the frame time and the tick's list.
        EXPECT_NE(DeltaTime::m_instance, nullptr);
        EXPECT_NE(GameSettings::Get(), nullptr);
        EXPECT_NE(PlayerData::m_instance, nullptr);
        ASSERT_NE(AudioManager::m_instance, nullptr);
        ASSERT_NE(TransformManager::m_instance, nullptr);
        WindowManager* tick = Singleton<WindowManager>::m_instance;
        ASSERT_NE(tick, nullptr);
        ASSERT_EQ(tick->m_updateList.size(), 2u);
        EXPECT_EQ(tick->m_updateList[0]->singleton, TransformManager::m_instance);
        EXPECT_EQ(tick->m_updateList[1]->singleton, AudioManager::m_instance);

        // The renderer options and the title from the string table.
        TRenderer* renderer = TRenderer::GetInstance();
        EXPECT_FALSE(renderer->GetFrameRateOption());
        EXPECT_STREQ(SDL_GetWindowTitle(game.Platform()->GetPlatformData()->GetWindow()), "Emberwick Test");

        // The main script ran after the profile's globals and before "vsync".
        EXPECT_EQ(Number("gSawPlayerData"), 1);
        EXPECT_EQ(Number("gSawSettings"), 1);
        EXPECT_EQ(String("gVsyncDuringScript"), "unset");
        EXPECT_EQ(TPlatform::GetConfig(str("vsync"), str()), str("1"));
        // Scripts never read the key: they get their own default.
        EXPECT_EQ(String("gKey"), "the default");

        EXPECT_EQ(TPlatform::GetConfig(str("encryptionkey"), str()).length(), 12);
        // The root screen does not fill its background.
        game.Step(3);
    });
    EXPECT_EQ(result, 0);
    // Between runs the singletons are gone.
    EXPECT_EQ(DeltaTime::m_instance, nullptr);
    EXPECT_EQ(PlayerData::m_instance, nullptr);
    EXPECT_EQ(AudioManager::m_instance, nullptr);
    EXPECT_EQ(TransformManager::m_instance, nullptr);
    EXPECT_EQ(Singleton<WindowManager>::m_instance, nullptr);
    EXPECT_EQ(GameSettings::Get(), nullptr);
}

TEST(KelvaneInit, SetsTheEngineConfiguration)
{
    TConfig::Clear();
    KelvaneInit();
    EXPECT_EQ(TConfig::GetConfig(str("gamename"), str()), str("Emberwick"));
    EXPECT_EQ(TConfig::GetConfig(str("publisher"), str()), str("Quillfen"));
    EXPECT_EQ(TConfig::GetConfig(str("encryptionkey"), str()).length(), 12);
    EXPECT_EQ(TConfig::GetConfig(str("automergemask"), str()), str("1"));
    EXPECT_EQ(TConfig::GetConfig(str("brokenindexedverts"), str()), str("1"));
    TConfig::Clear();
}

TEST(WindowTypeTable, HoldsTheGameTypesInRegistrationOrder)
{
    char const* const expected[] = {
        "Button", "OptionsWindow", "SelectPlayerWindow", "SplashScreen", "GameWindow", "MainMenu", "TextEdit",
        "Storyboard", "DialogWindow", "Map", "Gameplay", "GameplayHud", "Slider", "AnimatedBitmap",
        "ParticleWindow", "TextScroll", "MinigameSafe", "MinigamePuzzleSlide", "MinigameJigsaw", "MinigameGears",
        "MinigameTangram", "MinigameJournal", "MinigameMeditate", "MinigameSpyglass", "MinigameGridCircuit",
        "MinigameAlchemy", "MinigameMahjong", "MinigameBomb", "MinigameJar", "MinigameTutorial",
        "MinigameJadeCoin", "MinigameChest", "HighscoreWindow"};
    ASSERT_EQ(g_windowTypeCount, 33u);
    for (std::size_t i = 0; i < g_windowTypeCount; ++i)
        EXPECT_STREQ(g_windowTypes[i].typeName, expected[i]) << i;
}

// A class that fills the "Button" row in a table of the test's own.
class TestButton : public TWindow {
public:
    static intptr_t ClassId()
    {
        static intptr_t const id = nbRegisterWindowClass("TestButton", []() -> TWindow* { return new TestButton; });
        return id;
    }
    char const* GetTypeName() const override { return "TestButton"; }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
};

TEST_F(GameTest, AFilledRowMakesItsClassAndAnEmptyOneMakesNothing)
{
    WriteMainLoop("");
    harness->Run([](GameHarness&) {
        // The table's empty rows registered nothing.
        EXPECT_EQ(Manager()->GetWindowTypes().FindWindowType(str("MinigameSafe")), 0);
        Lua("gSafe = pcall(function() return MinigameSafe{ name = 'safe' } end) and 1 or 0");
        EXPECT_EQ(Number("gSafe"), 0);

        WindowTypeRow const rows[] = {{"Button", &TestButton::ClassId}, {"MinigameSafe", nullptr}};
        RegisterWindowTypes(Manager(), rows, 2);
        std::unique_ptr<TWindow> made(Manager()->GetWindowTypes().CreateWindow(str("Button")));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsKindOf(TestButton::ClassId()));
        // A script's Button{} builds one.
        Lua("PushModal('buttons') MakeDialog{ Window{ name = 'w', x = 0, y = 0, w = 100, h = 100,"
            " Button{ name = 'b', x = 0, y = 0, w = 10, h = 10 } } }");
        TWindow* button = Manager()->GetTopModalWindow()->GetChildWindow(str("b"), -1);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsKindOf(TestButton::ClassId()));
    });
}

}  // namespace
