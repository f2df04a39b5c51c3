// Screens in the running game with openal-soft's null driver: the music of a
// screen that pauses while another screen covers it, and music a new screen
// finds already playing.
#include "framework/audio/audiomanager.h"
#include "framework/screens/gamewindow.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::GameTest;
using gametest::MusicRecords;

// The first screen plays "music"; Cover() opens a dialog screen over it,
// Next(music) a screen of its own with that music.
char const* const kScreensMainLoop = R"(
function Cover()
  PushModal( "cover" )
  MakeDialog{ GameWindow{ name = "dialogscreen", x = 200, y = 200, w = 100, h = 100 } }
end
function Next( music )
  PushModal( "next" )
  MakeDialog{ GameWindow{ name = "nextscreen", x = 0, y = 0, w = 800, h = 600, music = music } }
end
return function()
  PushModal( "first" )
  MakeDialog{ GameWindow{ name = "gamewindow", x = 0, y = 0, w = 800, h = 600, music = "music",
    pausemusiconpause = gPauseMusic } }
  while true do
    WaitForMessage()
  end
end
)";

class ScreensInTheGame : public GameTest {
protected:
    ScreensInTheGame()
    {
        WriteAsset("audio/snd.txt", "1,music,1");
        CopyStaged("audio/3.ogg", "audio/1.ogg");
    }
    static GameWindow* Find(char const* name)
    {
        TWindow* w = Manager()->GetTopModalWindow()->GetChildWindow(str(name), -1);
        return w && w->IsKindOf(GameWindow::ClassId()) ? static_cast<GameWindow*>(w) : nullptr;
    }
    static int Status() { return AudioManager::m_instance->GetStatus(str("music")); }
};

TEST_F(ScreensInTheGame, MusicPausesWhileAnotherScreenCoversItsScreen)
{
    WriteMainLoop(std::string("gPauseMusic = true\n") + kScreensMainLoop);
    harness->Run([](GameHarness& game) {
        game.Settle();
        GameWindow* first = Find("gamewindow");
        ASSERT_NE(first, nullptr);
        EXPECT_NE(first->GetMusicId(), 0u);
        EXPECT_EQ(Status(), AudioManager::kPlaying);

        Lua("Cover()");
        game.Settle();
        EXPECT_TRUE(first->IsPaused());
        EXPECT_EQ(Status(), AudioManager::kPaused);

        Lua("PopModal( 'cover' )");
        game.Settle();
        game.Settle();
        EXPECT_FALSE(first->IsPaused());
        EXPECT_EQ(Status(), AudioManager::kPlaying);
        EXPECT_EQ(MusicRecords().size(), 1u);
    });
}

TEST_F(ScreensInTheGame, MusicAlreadyPlayingGoesOnUnderTheNextScreen)
{
    WriteMainLoop(std::string("gPauseMusic = false\n") + kScreensMainLoop);
    harness->Run([](GameHarness& game) {
        game.Settle();
        std::vector<SoundPlayData*> const before = MusicRecords();
        ASSERT_EQ(before.size(), 1u);
        game.Step(20);

        // Not restarted, and not the new screen's to release.
        Lua("Next( 'music' )");
        game.Settle();
        GameWindow* next = Find("nextscreen");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->GetMusicId(), 0u);
        EXPECT_EQ(MusicRecords(), before);
        EXPECT_EQ(Status(), AudioManager::kPlaying);

        Lua("PopModal( 'next' )");
        game.Settle();
        game.Settle();
        EXPECT_EQ(MusicRecords(), before);
        EXPECT_EQ(Status(), AudioManager::kPlaying);
    });
}

}  // namespace
