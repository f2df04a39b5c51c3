// The game's start-up: the singletons, the tick's update list, the renderer
// options, the title, the window types, the main script and "vsync", in
// their order; the window-type table.
#include <SDL2/SDL.h>

#include "framework/audio/audiomanager.h"
#include "framework/widgets/cursoroverlay.h"
#include "framework/widgets/customtextedit.h"
#include "framework/widgets/qfbutton.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "framework/core/windowmanager.h"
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

// What the main script saw while it ran: the profile globals and the cursor
// functions exist, "vsync" is not set yet. It adds a cursor of its own.
char const* const kRecordingMainLoop = R"(
gSawPlayerData = (type(GetGameState) == "function" and type(SaveProfile) == "function") and 1 or 0
gSawSettings = type(GetNumUsers) == "function" and 1 or 0
gSawCursors = type(AddOverlayCursor) == "function" and 1 or 0
gVsyncDuringScript = GetConfig("vsync", "unset")
gKey = GetConfig("encryptionkey", "the default")
AddOverlayCursor{ name = "dot", image = "images/dot" }
)";

// The state start-up has reached, in a few words: the framework singletons
// that exist (frame time, settings, progress, audio, transforms, tick), the
// tick's list, the frame-rate option, the title, what "Button" makes, the
// named cursor controller, the main script and "vsync".
std::string StartUpState(TPlatform* platform)
{
    std::string out;
    out += DeltaTime::m_instance ? "D" : "-";
    out += Settings::m_instance ? "S" : "-";
    out += PlayerData::m_instance ? "P" : "-";
    out += AudioManager::m_instance ? "A" : "-";
    out += TransformManager::m_instance ? "T" : "-";
    WindowManager* tick = Singleton<WindowManager>::m_instance;
    out += tick ? "W" : "-";
    out += " list=" + std::to_string(tick ? tick->m_updateList.size() : 0);
    TRenderer* renderer = TRenderer::PeekInstance();
    out += std::string(" fps=") + (!renderer ? "?" : renderer->GetFrameRateOption() ? "on" : "off");
    out += std::string(" hwcursors=") + (renderer ? renderer->GetOption(str("mac_use_hw_cursors")).c_str() : "?");
    out += std::string(" rect=") + (renderer ? renderer->GetOption(str("texture_rectangle")).c_str() : "?");
    // The title reaches the window once the saved display has made it.
    SDL_Window* window = platform->GetPlatformData()->GetWindow();
    out += std::string(" title=") + (window ? SDL_GetWindowTitle(window) : "(no window)");
    TWindowManager* manager = TWindowManager::GetInstance();
    intptr_t const button = manager ? manager->GetWindowTypes().FindWindowType(str("Button")) : 0;
    out += std::string(" button=") + (button == QFButton::ClassId() ? "QFButton" : "engine");
    bool cursors = false;
    if (Settings::m_instance) {
        auto const found = Settings::m_instance->m_windowMap.find(str("cursoroverlay"));
        cursors = found != Settings::m_instance->m_windowMap.end() &&
                  found->second->IsKindOf(CursorOverlayController::ClassId());
    }
    out += std::string(" cursors=") + (cursors ? "yes" : "no");
    TScript* script = manager ? manager->GetScript()->GetScript() : nullptr;
    out += std::string(" script=") + (script && script->GetGlobalNumber(str("gSawCursors")) == 1 ? "ran" : "no");
    out += std::string(" vsync=") + TPlatform::GetConfig(str("vsync"), str("unset")).c_str();
    return out;
}

TEST_F(GameTest, StartUpRunsItsStepsInOrder)
{
    WriteMainLoop(kRecordingMainLoop);
    unsigned char const red[4] = {255, 0, 0, 255};
    WriteImage("images/dot.png", 8, 8, red);
    std::vector<std::string> steps;
    TPlatform* running = nullptr;
    g_startUpTrace = [&](char const* step) {
        running = TPlatform::GetInstance();
        steps.push_back(std::string(step) + ": " + StartUpState(running));
    };
    int const result = harness->Run([](GameHarness& game) {
        g_startUpTrace = nullptr;
        // The tick's list: the transform manager, then the audio manager.
        WindowManager* tick = Singleton<WindowManager>::m_instance;
        ASSERT_EQ(tick->m_updateList.size(), 2u);
        EXPECT_EQ(tick->m_updateList[0]->singleton, TransformManager::m_instance);
        EXPECT_EQ(tick->m_updateList[1]->singleton, AudioManager::m_instance);
        EXPECT_FALSE(TRenderer::GetInstance()->GetFrameRateOption());

        // The main script ran with the profile's and the settings' globals.
        EXPECT_EQ(Number("gSawPlayerData"), 1);
        EXPECT_EQ(Number("gSawSettings"), 1);
        EXPECT_EQ(String("gVsyncDuringScript"), "unset");
        // Scripts never read the key: they get their own default.
        EXPECT_EQ(String("gKey"), "the default");
        EXPECT_EQ(TPlatform::GetConfig(str("encryptionkey"), str()).length(), 12);

        // The cursor controller is an overlay: its cursor is drawn over the
        // screen at the pointer.
        game.MoveTo(200, 150);
        game.Step(8);
        unsigned char pixel[4] = {};
        ASSERT_TRUE(game.ReadPixel(203, 153, pixel));
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 0);
        ASSERT_TRUE(game.ReadPixel(196, 146, pixel));
        EXPECT_NE(pixel[0], 255);
    });
    g_startUpTrace = nullptr;
    EXPECT_EQ(result, 0);
    // Each line: the step just done and what exists then.
    std::string const a = " title=(no window) button=engine cursors=no script=no vsync=unset";
    std::string const b = " title=Emberwick Test button=";
    std::vector<std::string> const expected = {
        "frame time: D----- list=0 fps=on hwcursors=0 rect=0" + a,
        "singletons: DSPATW list=0 fps=on hwcursors=0 rect=0" + a,
        "update list: DSPATW list=2 fps=on hwcursors=0 rect=0" + a,
        "renderer options: DSPATW list=2 fps=off hwcursors=1 rect=1" + a,
        "title: DSPATW list=2 fps=off hwcursors=1 rect=1" + a,
        "saved settings: DSPATW list=2 fps=off hwcursors=1 rect=1" + b + "engine cursors=no script=no vsync=unset",
        "window types: DSPATW list=2 fps=off hwcursors=1 rect=1" + b + "QFButton cursors=no script=no vsync=unset",
        "cursor overlay: DSPATW list=2 fps=off hwcursors=1 rect=1" + b + "QFButton cursors=yes script=no vsync=unset",
        "main script: DSPATW list=2 fps=off hwcursors=1 rect=1" + b + "QFButton cursors=yes script=ran vsync=unset",
        "vsync: DSPATW list=2 fps=off hwcursors=1 rect=1" + b + "QFButton cursors=yes script=ran vsync=1",
    };
    EXPECT_EQ(steps, expected);
    // Between runs the singletons are gone; Settings went at the shutdown.
    EXPECT_EQ(DeltaTime::m_instance, nullptr);
    EXPECT_EQ(Settings::m_instance, nullptr);
    EXPECT_EQ(PlayerData::m_instance, nullptr);
    EXPECT_EQ(AudioManager::m_instance, nullptr);
    EXPECT_EQ(TransformManager::m_instance, nullptr);
    EXPECT_EQ(Singleton<WindowManager>::m_instance, nullptr);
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
        // Every row of the game's table is filled now: each type is known.
        for (char const* type : {"MinigameMahjong", "MinigameMeditate", "MinigameJadeCoin"})
            EXPECT_NE(Manager()->GetWindowTypes().FindWindowType(str(type)), 0) << type;

        // The filled rows: a script's Button{} and TextEdit{} make the
        // framework's button and text field.
        Lua("PushModal('filled') MakeDialog{ Window{ name = 'w', x = 0, y = 0, w = 100, h = 100,"
            " Button{ name = 'b', x = 0, y = 0, w = 10, h = 10 },"
            " TextEdit{ name = 't', x = 0, y = 20, w = 80, h = 20, font = { 'fonts/none.mvec', 12 } } } }");
        TModalWindow* filled = Manager()->GetTopModalWindow();
        TWindow* made = filled->GetChildWindow(str("b"), -1);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsKindOf(QFButton::ClassId()));
        made = filled->GetChildWindow(str("t"), -1);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsKindOf(CustomTextEdit::ClassId()));
        Manager()->PopModalWindow(filled);

        // A row left empty registers nothing.
        WindowTypeRow const rows[] = {{"Button", &TestButton::ClassId}, {"UnbuiltWindow", nullptr}};
        RegisterWindowTypes(Manager(), rows, 2);
        EXPECT_EQ(Manager()->GetWindowTypes().FindWindowType(str("UnbuiltWindow")), 0);
        Lua("gUnbuilt = pcall(function() return UnbuiltWindow{ name = 'u' } end) and 1 or 0");
        EXPECT_EQ(Number("gUnbuilt"), 0);
        std::unique_ptr<TWindow> test(Manager()->GetWindowTypes().CreateWindow(str("Button")));
        ASSERT_NE(test, nullptr);
        EXPECT_TRUE(test->IsKindOf(TestButton::ClassId()));
        // A script's Button{} builds one.
        Lua("PushModal('buttons') MakeDialog{ Window{ name = 'w', x = 0, y = 0, w = 100, h = 100,"
            " Button{ name = 'b', x = 0, y = 0, w = 10, h = 10 } } }");
        TWindow* button = Manager()->GetTopModalWindow()->GetChildWindow(str("b"), -1);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->IsKindOf(TestButton::ClassId()));
    });
}

}  // namespace
