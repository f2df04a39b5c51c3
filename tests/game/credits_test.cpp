// The credits and the best times over the staged demo: the roll's texts and
// pictures lie side by side within the screen, and the roll's music fades
// out as the roll ends and plays on under the scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/audio/audiomanager.h"
#include "framework/shell/highscore.h"
#include "framework/shell/textscroll.h"
#include "framework/widgets/animatedbitmap.h"
#include "framework/widgets/textobject.h"
#include "nblib/render/animsprite.h"
#include "nblib/render/textsprite.h"
#include "tests/game/game_fixture.h"

namespace {

namespace fs = std::filesystem;
using gametest::MusicRecords;

class Credits : public gametest::GameTest {
protected:
    Credits()
    {
        // The game over the staged demo, not the fixture's own assets.
        harness.reset();
        harness = std::make_unique<GameHarness>(fs::path(NB_BIN_DIR));
        shots = fs::path(NB_BIN_DIR).parent_path() / "credits";
        fs::create_directories(shots);
    }

    template <class T>
    static T* Find(char const* name)
    {
        TModalWindow* top = Manager()->GetTopModalWindow();
        TWindow* w = top ? top->GetChildWindow(str(name), -1) : nullptr;
        return w && w->IsKindOf(T::ClassId()) ? static_cast<T*>(w) : nullptr;
    }
    static bool StepUntil(GameHarness& game, std::function<bool()> const& done, int frames)
    {
        for (int i = 0; i < frames && !done(); ++i)
            if (!game.Step(1))
                return false;
        return done();
    }
    // The demo opened on the credits, from the menu.
    static void OpenCredits(GameHarness& game)
    {
        game.Settle();
        Lua("Go( ShowCredits )");
        ASSERT_TRUE(StepUntil(game, [] { return Find<TextScroll>("gamewindow") != nullptr; }, 200));
    }
    // A click in the middle of a button of the top screen.
    static void Press(GameHarness& game, char const* name)
    {
        TWindow* button = Manager()->GetTopModalWindow()->GetChildWindow(str(name), -1);
        ASSERT_NE(button, nullptr) << name;
        TRect r;
        button->GetWindowRect(&r);
        game.MoveTo((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        game.Step(2);
        game.ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        game.Settle();
    }
    static float MusicVolume()
    {
        float loudest = 0;
        for (SoundPlayData* record : MusicRecords())
            if (record->GetStatus() == 1)
                loudest = std::max(loudest, record->GetCurrentVolume());
        return loudest;
    }

    fs::path shots;
};

// What one frame shows of the roll: every second pixel, lit or dark, with
// the texts or the pictures hidden; the Skip and Menu buttons left out.
struct Mask {
    static constexpr int kW = 400, kH = 300;
    std::vector<char> lit = std::vector<char>(kW * kH, 0);
    int count = 0;
    char At(int x, int y) const { return x >= 0 && x < kW && y >= 0 && y < kH && lit[size_t(y * kW + x)]; }
};

Mask Shown(GameHarness& game, TextScroll* roll, bool texts, bool images, std::vector<TRect> const& buttons)
{
    for (auto const& text : roll->GetTexts())
        text->m_textSprite->mVisible = texts;
    for (auto const& image : roll->GetImages())
        image->GetSprite()->mVisible = images;
    game.Step(2);
    Mask mask;
    unsigned char rgba[4];
    for (int y = 0; y < Mask::kH; ++y)
        for (int x = 0; x < Mask::kW; ++x) {
            TPoint const p{2 * x, 2 * y};
            bool const onButton = std::any_of(buttons.begin(), buttons.end(), [&](TRect const& r) {
                return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
            });
            if (!onButton && game.ReadPixel(p.x, p.y, rgba) && std::max({rgba[0], rgba[1], rgba[2]}) > 48) {
                mask.lit[size_t(y * Mask::kW + x)] = 1;
                ++mask.count;
            }
        }
    return mask;
}

// At moments across the whole roll, held still: the pictures beside a title
// keep clear of its text (no lit picture pixel within 6 pixels of a lit text
// pixel), the text column is centred on the screen, and no picture runs off
// its left or right edge.
TEST_F(Credits, TheRollsTextsAndPicturesLieSideBySideWithinTheScreen)
{
    harness->Run([&](GameHarness& game) {
        OpenCredits(game);
        std::vector<TRect> buttons;
        for (char const* name : {"skip", "menu"})
            if (TWindow* button = Manager()->GetTopModalWindow()->GetChildWindow(str(name), -1)) {
                TRect r;
                button->GetWindowRect(&r);
                buttons.push_back(TRect{r.left - 4, r.top - 4, r.right + 4, r.bottom + 4});
            }
        // The pointer rests on the Skip button, which the masks leave out:
        // drawn with the texts and with the pictures alike, it would count
        // as both.
        if (!buttons.empty()) {
            game.MoveTo((buttons[0].left + buttons[0].right) / 2, (buttons[0].top + buttons[0].bottom) / 2);
            game.Step(2);
        }
        int textPixels = 0, imagePixels = 0, overlaps = 0, atTheEdge = 0, samples = 0;
        int textLeft = Mask::kW, textRight = -1;
        for (int frame = 0; frame < 4000 && Find<TextScroll>("gamewindow"); frame += 60) {
            TextScroll* roll = Find<TextScroll>("gamewindow");
            roll->Pause();
            Mask const text = Shown(game, roll, true, false, buttons);
            Mask const image = Shown(game, roll, false, true, buttons);
            Shown(game, roll, true, true, buttons);
            if (samples++ % 4 == 1)
                game.GrabFrame(shots / ("roll-" + std::to_string(frame) + ".png"));
            roll->Resume();
            textPixels += text.count;
            imagePixels += image.count;
            for (int y = 0; y < Mask::kH; ++y)
                for (int x = 0; x < Mask::kW; ++x) {
                    if (text.At(x, y)) {
                        textLeft = std::min(textLeft, x);
                        textRight = std::max(textRight, x);
                    }
                    if (!image.At(x, y))
                        continue;
                    atTheEdge += x == 0 || x == Mask::kW - 1;
                    for (int dx = -3; dx <= 3; ++dx)
                        overlaps += text.At(x + dx, y);
                }
            if (!game.Step(60))
                break;
        }
        // The roll was seen: texts and pictures both showed.
        EXPECT_GT(samples, 10);
        EXPECT_GT(textPixels, 2000);
        EXPECT_GT(imagePixels, 2000);
        EXPECT_EQ(overlaps, 0) << "pictures drawn over or against the text";
        EXPECT_EQ(atTheEdge, 0) << "a picture cut at the screen's edge";
        ASSERT_GE(textRight, textLeft);
        EXPECT_NEAR(textLeft + textRight, Mask::kW - 1, 12) << "the text column from " << 2 * textLeft << " to "
                                                            << 2 * textRight;
    });
}

// Skip fades the roll's music out over the screen's fade (it is not cut),
// the scores come up with the music playing on under them, and it plays on
// in the menu their Menu button goes back to.
TEST_F(Credits, TheMusicFadesOutOfTheRollAndPlaysOnUnderTheScoresAndInTheMenu)
{
    harness->Run([&](GameHarness& game) {
        OpenCredits(game);
        game.Step(120);
        float const before = MusicVolume();
        ASSERT_GT(before, 0.1f) << "the roll's music plays";
        Press(game, "skip");
        // A fifth of the way into the screen's half-second fade the music is
        // still heard, lower than before.
        game.Step(6);
        float const fading = MusicVolume();
        EXPECT_GT(fading, 0.2f * before) << "the music is cut";
        EXPECT_LT(fading, 0.95f * before) << "the music does not fade";
        ASSERT_TRUE(StepUntil(game, [] { return Find<Highscore>("gamewindow") != nullptr; }, 300));
        // Well after the scores' own fade-in, the music plays at its level.
        game.Step(150);
        EXPECT_EQ(AudioManager::m_instance->GetStatus(str("music")), 1);
        EXPECT_GT(MusicVolume(), 0.8f * before) << "the scores play silence";
        Press(game, "scoresmenu");
        ASSERT_TRUE(StepUntil(game, [] { return Find<Highscore>("gamewindow") == nullptr; }, 300));
        game.Step(150);
        EXPECT_GT(MusicVolume(), 0.8f * before) << "the menu plays silence";
    });
}

}  // namespace
