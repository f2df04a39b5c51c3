// The whole game through the harness: Escape opens the quit dialog, its
// "yes" ends the game and the profile is saved; the build's key appears in
// no output and no file, and the store tool reads the preferences with the
// build's key file; a frame can be grabbed.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include <SDL2/SDL.h>

#include "game/playerdata.h"
#include "game/windowtypes.h"
#include "nblib/window/windowclass.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::GameTest;
namespace fs = std::filesystem;

// The quit dialog of the fixture's script: a modal "quitverify" with a
// button "yes" that asks the game to quit.
char const* const kQuitDialogMainLoop = R"(
function DisplayQuitVerify()
  PushModal("quitverify")
  MakeDialog{
    Window{ name = "frame", x = 0, y = 0, w = 800, h = 600,
      Button{ name = "yes", x = 300, y = 250, w = 200, h = 100 },
    },
  }
end
)";

// The fixture's "Button": a click posts the quit message.
class QuitButton : public TWindow {
public:
    static intptr_t ClassId()
    {
        static intptr_t const id = nbRegisterWindowClass("QuitButton", []() -> TWindow* { return new QuitButton; });
        return id;
    }
    bool IsKindOf(intptr_t id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
    bool OnMouseDown(TPoint const&) override { return true; }
    bool OnMouseUp(TPoint const&) override
    {
        TWindowManager::GetInstance()->GetScript()->GetScript()->DoLuaString(
            str("PostMessage( CreateNamedMessage( kQuitNow, \"quit\" ) )"));
        return true;
    }
};

std::string ReadAll(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string BuildKey()
{
    std::string key = ReadAll(fs::path(NB_BUILD_DIR) / "emberwick.key");
    return key.substr(0, key.find('\n'));
}

TEST_F(GameTest, EscapeOpensTheQuitDialogWhoseYesEndsTheGame)
{
    WriteMainLoop(kQuitDialogMainLoop);
    fs::path const frame = root / "frame.png";
    ::testing::internal::CaptureStderr();
    harness->Run([&](GameHarness& game) {
        WindowTypeRow const rows[] = {{"Button", &QuitButton::ClassId}};
        RegisterWindowTypes(Manager(), rows, 1);
        MakePlayer("Ann");
        PlayerData::m_instance->m_location = 6;

        game.Step(5);
        game.Key(SDLK_ESCAPE);
        game.Step(6);
        ASSERT_EQ(Manager()->GetTopModalWindow()->GetName(), str("quitverify"));
        // Escape over the quit dialog opens no second one.
        game.Key(SDLK_ESCAPE);
        game.Step(6);
        EXPECT_EQ(Manager()->GetTopModalWindow()->GetName(), str("quitverify"));
        EXPECT_EQ(Manager()->GetTopModalWindow()->GetParent()->GetName(), str("_screen_"));
        EXPECT_TRUE(game.GrabFrame(frame));

        game.ClickAt(400, 300);
        for (int i = 0; i < 50 && game.Step(1);) ++i;
        EXPECT_TRUE(game.Ended());
    });
    std::string const output = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::file_size(frame) > 0);

    // The profile was saved; the next run reads it.
    harness->Run([](GameHarness&) { EXPECT_EQ(PlayerData::m_instance->m_location, 6); });

    // The key never shows: not in the debug output, not in any file written.
    std::string const key = BuildKey();
    ASSERT_EQ(key.size(), 12u);
    EXPECT_EQ(output.find(key), std::string::npos);
}

TEST_F(GameTest, TheKeyStaysOutOfFilesAndTheStoreToolReadsThePreferences)
{
    WriteMainLoop("");
    fs::path user;
    harness->Run([&](GameHarness& game) {
        MakePlayer("Ann");
        PlayerData::m_instance->m_totalTime = 1234;
        game.Step(3);
        user = game.UserFolder();
    });
    ASSERT_FALSE(user.empty());
    ASSERT_TRUE(fs::exists(user / "prefs.dat"));
    std::string const key = BuildKey();
    for (auto const& entry : fs::recursive_directory_iterator(user.parent_path().parent_path())) {
        if (entry.is_regular_file()) {
            EXPECT_EQ(ReadAll(entry.path()).find(key), std::string::npos) << entry.path();
        }
    }

    std::string const command = std::string(NB_BIN_DIR) + "/prefstool --key-file " + NB_BUILD_DIR +
                                "/emberwick.key dump " + (user / "prefs.dat").string() + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    int const status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out;
    // The 8-byte record of 1234 ms: d2 04 00 00 ...
    EXPECT_NE(out.find("playerdata = [8 bytes] d2 04 00 00 00 00 00 00"), std::string::npos) << out;
    EXPECT_NE(out.find("\"Ann\""), std::string::npos) << out;
}

}  // namespace
