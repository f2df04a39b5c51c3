// The framework's widgets in the running game: the main loop keeps Settings'
// mouse-down flag, the window manager routes the synthetic mouse, and the
// audio manager (openal-soft's null driver) shows which sounds played.
#include "framework/audio/audiomanager.h"
#include "framework/widgets/qfbutton.h"
#include "framework/core/settings.h"
#include "framework/widgets/slider.h"
#include "tests/game/game_fixture.h"

namespace {

using gametest::GameTest;

// A button at (100, 100), 40 x 20, and a horizontal slider at (300, 300),
// 200 x 20 with its thumb 10 pixels in from each end; the script counts the
// slider's value messages.
char const* const kWidgetsMainLoop = R"(
gValueMessages = 0
return function()
  PushModal( "widgets" )
  MakeDialog{
    Window{ name = "panel", x = 0, y = 0, w = 800, h = 600,
      Button{ name = "b", x = 100, y = 100, buttongraphics = { "images/red", "images/green", "images/blue" },
        soundenter = "enter", soundclick = "click" },
      Slider{ name = "level", x = 300, y = 300, w = 200, h = 20, xoffset = 10,
        railtop = "images/railend", railmiddle = "images/railmiddle", railbottom = "images/railend",
        graphics = { "images/thumb", "images/thumb", "images/thumb" }, soundtick = "tick" },
    },
  }
  while true do
    local m = WaitForMessage()
    if m and m.type == kSliderValChanged and m.name == "level" then
      gValueMessages = gValueMessages + 1
    end
  end
end
)";

class WidgetsInTheGame : public GameTest {
protected:
    WidgetsInTheGame()
    {
        unsigned char const red[4] = {255, 0, 0, 255};
        unsigned char const green[4] = {0, 255, 0, 255};
        unsigned char const blue[4] = {0, 0, 255, 255};
        unsigned char const grey[4] = {128, 128, 128, 255};
        WriteImage("images/red.png", 40, 20, red);
        WriteImage("images/green.png", 40, 20, green);
        WriteImage("images/blue.png", 40, 20, blue);
        WriteImage("images/railend.png", 10, 4, grey);
        WriteImage("images/railmiddle.png", 10, 2, grey);
        WriteImage("images/thumb.png", 12, 12, blue);
        // Sounds of their own; the tick is long, so that every tick played
        // is still playing when the test counts them.
        WriteAsset("audio/snd.txt", "3,enter,1,tick,2,click,3");
        CopyStaged("audio/1.ogg");
        CopyStaged("audio/3.ogg", "audio/2.ogg");
        CopyStaged("audio/1.ogg", "audio/3.ogg");
        WriteMainLoop(kWidgetsMainLoop);
    }

    template <class W>
    static W* Find(char const* name)
    {
        TWindow* w = Manager()->GetTopModalWindow()->GetChildWindow(str(name), -1);
        return w && w->IsKindOf(W::ClassId()) ? static_cast<W*>(w) : nullptr;
    }
    static int Status(char const* name) { return AudioManager::m_instance->GetStatus(str(name)); }
    // How many times the sound has started and not yet ended.
    static size_t Playing(char const* name)
    {
        AudioManager* audio = AudioManager::m_instance;
        unsigned int const id = audio->Add(str(name), false);
        Sound* sound = audio->GetSound(id);
        size_t const count = sound ? sound->m_instances.size() : 0;
        audio->Delete(id, false);
        return count;
    }
};

TEST_F(WidgetsInTheGame, DraggedOntoWithTheMouseHeldNeitherHighlightsNorSounds)
{
    harness->Run([](GameHarness& game) {
        game.Settle();
        QFButton* button = Find<QFButton>("b");
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(Status("enter"), AudioManager::kStopped);

        // Pressed on the panel, dragged onto the button: the main loop has
        // set the flag, so the button neither highlights nor sounds.
        game.MoveTo(60, 110);
        game.Press(60, 110);
        game.MoveTo(110, 110);
        game.MoveTo(120, 110);
        game.Settle();
        EXPECT_TRUE(Settings::m_instance->m_mouseDown);
        EXPECT_FALSE(button->m_hovered);
        EXPECT_EQ(Status("enter"), AudioManager::kStopped);
        EXPECT_EQ(Status("click"), AudioManager::kStopped);
        // On over the slider's thumb: no highlight there either.
        Slider* slider = Find<Slider>("level");
        ASSERT_NE(slider, nullptr);
        TRect r;
        slider->GetWindowRect(&r);
        TPoint const thumb{r.left + static_cast<int>(slider->m_thumbSpec.mMatrix.m[2][0]), r.top + 6};
        game.MoveTo(thumb.x, thumb.y);
        game.Settle();
        EXPECT_FALSE(slider->m_hovered);

        // Released away from them, the next move over each highlights it.
        game.MoveTo(60, 110);
        game.Release(60, 110);
        game.MoveTo(110, 110);
        game.Settle();
        EXPECT_FALSE(Settings::m_instance->m_mouseDown);
        EXPECT_TRUE(button->m_hovered);
        EXPECT_EQ(Status("enter"), AudioManager::kPlaying);
        EXPECT_EQ(Playing("enter"), 1u);
        // (The first move only takes the button's hold on the mouse away.)
        game.MoveTo(thumb.x, thumb.y);
        game.MoveTo(thumb.x + 1, thumb.y);
        game.Settle();
        EXPECT_TRUE(slider->m_hovered);
    });
}

TEST_F(WidgetsInTheGame, DraggingTheSliderPostsAMessagePerStepAndTicksWhenItsNumberChanges)
{
    harness->Run([](GameHarness& game) {
        game.Settle();
        Slider* slider = Find<Slider>("level");
        ASSERT_NE(slider, nullptr);
        ASSERT_FALSE(slider->m_vertical);
        // From value 0 (one message), the thumb's centre lies 10 pixels in,
        // at half its height.
        slider->SetValue(0.0f);
        game.Settle();
        EXPECT_EQ(Number("gValueMessages"), 1);
        TRect r;
        slider->GetWindowRect(&r);
        int const x0 = r.left + 10;
        int const y = r.top + 6;
        game.MoveTo(x0, y);
        game.Settle();
        ASSERT_TRUE(slider->m_hovered);
        game.Press(x0, y);
        game.Settle();
        ASSERT_TRUE(slider->m_dragging);
        EXPECT_EQ(Number("gValueMessages"), 1);

        // One pixel is 1/180 of the rail: the number (value x 99, cut)
        // reads 0, 1, 1, 2, 2 over five steps; a step that does not move
        // posts nothing and ticks not.
        struct Step {
            int dx;        // from the press
            int messages;  // the script has heard so far
            size_t ticks;  // tick sounds started so far
        } const steps[] = {{1, 2, 0}, {2, 3, 1}, {3, 4, 1}, {3, 4, 1}, {4, 5, 2}, {5, 6, 2}};
        for (Step const& s : steps) {
            game.MoveTo(x0 + s.dx, y);
            game.Settle();
            EXPECT_EQ(Number("gValueMessages"), s.messages) << s.dx;
            EXPECT_EQ(Playing("tick"), s.ticks) << s.dx;
        }
        EXPECT_FLOAT_EQ(slider->GetValue(), 5.0f / 180.0f);

        // The release posts nothing.
        game.Release(x0 + 5, y);
        game.Settle();
        EXPECT_FALSE(slider->m_dragging);
        EXPECT_EQ(Number("gValueMessages"), 6);
    });
}

}  // namespace
