// A speech bubble built from its tables: the text laid out at twice its
// bounds and shown at half scale, the voice registered with the panel's
// group, the line height lowered until the text fits, one texture rendered
// on every call without leaving the renderer's filtering changed, the
// fatal reports of missing tables, and the voice stopped only while it plays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/motion/transformmanager.h"
#include "nblib/render/renderer.h"
#include "nblib/render/sprite.h"
#include "nblib/render/textgraphic.h"
#include "nblib/render/texture.h"
#include "tests/framework/shell/storyboard_fixture.h"
#include "tests/support/errorlog.h"

namespace storyboardtest {
namespace {

class BubbleTest : public StoryboardTest {
protected:
    void SetUp() override
    {
        StoryboardTest::SetUp();
        StartAudio();
    }
    // Builds a bubble from Lua source: own becomes the bubble's own table, and info is assigned to
    // the global info and read back. The default info gives a font of size 10, which the
    // line-height checks below rely on.
    std::unique_ptr<StoryboardBubble> Make(std::string const& own, std::string const& info =
                                                                         "{ timeanimate = 100, alphaintro = 1,"
                                                                         " font = { 'fonts/sans.mvec', 10 } }")
    {
        auto a = lua.Table(own);
        lua.Run("info = " + info);
        auto b = lua.Global("info");
        // The table handles a and b are locals, so the bubble is constructed while they are still
        // held, before Make returns.
        return std::make_unique<StoryboardBubble>(a.get(), b.get());
    }
};

// Records what a voice reports.
struct Ends : TSoundCallBack {
    // Counts each completion reported for a voice.
    void OnComplete(std::shared_ptr<TSoundInstance>, std::shared_ptr<TSound>) override { ++count; }
    int count = 0;
};

// With bounds x=10, y=20, w=100, h=50 the centre is (60, 45). The text rectangle doubles the size
// about that centre: 200 by 100, giving left -40, top -5, right 160 and bottom 95. A transform
// scale of 0.5 brings it back to 100 by 50 on screen.
TEST_F(BubbleTest, TextIsLaidOutAtTwiceItsBoundsAndShownAtHalfScaleAboutTheCentre)
{
    auto bubble = Make("{ bounds = { x = 10, y = 20, w = 100, h = 50 }, sound = 'v1', text = 'Hello' }");
    TRect const& r = bubble->GetTextRect();
    EXPECT_EQ(r.left, -40);
    EXPECT_EQ(r.top, -5);
    EXPECT_EQ(r.right, 160);
    EXPECT_EQ(r.bottom, 95);
    TM_Transform2D& text = bubble->GetTextTransform();
    EXPECT_EQ(text.GetX(), 60.0f);
    EXPECT_EQ(text.GetY(), 45.0f);
    EXPECT_EQ(text.GetXscale(), 0.5f);
    EXPECT_EQ(bubble->GetTextSprite()->mDrawSpec.mMatrix.m[0][0], 0.5f);
    EXPECT_EQ(bubble->GetTextSprite()->mDrawSpec.mAlpha, 0.0f) << "starts invisible";
    ASSERT_NE(bubble->GetTextGraphic(), nullptr);
    EXPECT_EQ(bubble->GetTextGraphic()->GetFlags(), 5u) << "centred both ways";
    // Font size 10 doubled gives 20, and this short text fits at that height, so it is not
    // lowered.
    EXPECT_EQ(bubble->GetTextGraphic()->GetLineHeight(), 20u) << "twice the font's";
    EXPECT_FALSE(bubble->GetImageSprite()->mTexture) << "no image";

    // The texture is sized to the text rectangle (200 by 100). The sprite's centre is half of
    // that, so drawing at half scale about (60, 45) covers the bounds exactly.
    ASSERT_TRUE(bubble->CreateTextures());
    std::shared_ptr<TTexture> const texture = bubble->GetTextSprite()->mTexture;
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 200u);
    EXPECT_EQ(texture->GetHeight(), 100u);
    EXPECT_EQ(bubble->GetTextSprite()->mDrawSpec.mCenter.x, 100.0f);
    EXPECT_EQ(bubble->GetTextSprite()->mDrawSpec.mCenter.y, 50.0f);
}

// A group id is appended as group=N, after a new '?' when the name has none, or straight onto the
// existing query: v2?volume=0.5 becomes v2?volume=0.5group=1002. A group of 0, or no groupid,
// leaves the name as given.
TEST_F(BubbleTest, VoiceTakesThePanelsGroupUnlessItNamesOne)
{
    struct Case {
        char const* sound;
        char const* group;
        char const* name;
    } const cases[] = {
        {"v2", "groupid = 1002", "v2?group=1002"},
        {"v2?volume=0.5", "groupid = 1002", "v2?volume=0.5group=1002"},
        {"v2", "groupid = 0", "v2"},
        {"v2", "", "v2"},
    };
    for (Case const& c : cases) {
        auto bubble = Make(std::string("{ bounds = { w = 10, h = 10 }, sound = '") + c.sound + "' }",
                           std::string("{ font = { 'fonts/sans.mvec', 10 }, ") + c.group + " }");
        EXPECT_EQ(std::string(bubble->GetVoiceName().c_str()), c.name);
        // Every case must still register the voice, whatever its name becomes.
        EXPECT_NE(bubble->GetSoundId(), 0u) << c.name;
    }
}

// Bounds of 120 by 20 give a doubled text area of 240 by 40, against a starting line height of 20.
TEST_F(BubbleTest, LineHeightIsLoweredUntilTheTextFitsButNeverBelowFour)
{
    std::string const longText(400, 'w');
    // The text is defined as the Lua global long so the table sources below can name it without
    // quoting 400 characters.
    lua.Run("long = '" + longText + "'");
    auto fits = Make("{ bounds = { w = 120, h = 20 }, sound = 'v1', text = 'Hi' }");
    EXPECT_EQ(fits->GetTextGraphic()->GetLineHeight(), 20u);
    auto shrunk = Make("{ bounds = { w = 120, h = 20 }, sound = 'v1', text = 'one two three four five six seven eight nine ten eleven twelve' }");
    unsigned int const lowered = shrunk->GetTextGraphic()->GetLineHeight();
    EXPECT_LT(lowered, 20u);
    EXPECT_GT(lowered, 4u);
    // A maximum scroll of 0 shows the lowered height makes the text fit entirely.
    EXPECT_EQ(shrunk->GetTextGraphic()->GetMaxScroll(1.0f, 0), 0);
    // At 20 by 4 (40 by 8 doubled) even height 4 cannot fit 400 characters, so the height stops at
    // the floor of 4.
    auto floor = Make("{ bounds = { w = 20, h = 4 }, sound = 'v1', text = long }");
    EXPECT_EQ(floor->GetTextGraphic()->GetLineHeight(), 4u);
    // Font size 2 doubles to 4, already at the floor, so it is neither lowered nor raised.
    auto small = Make("{ bounds = { w = 20, h = 4 }, sound = 'v1', text = long }",
                      "{ font = { 'fonts/sans.mvec', 2 } }");
    EXPECT_EQ(small->GetTextGraphic()->GetLineHeight(), 4u) << "2 doubled is not lowered";
}

TEST_F(BubbleTest, TexturesAreMadeOnceAndTheFilteringModeIsLeftAsFound)
{
    auto bubble = Make("{ bounds = { w = 60, h = 20 }, sound = 'v1', text = 'Hi' }");
    TRenderer* renderer = TRenderer::GetInstance();
    // Linear filtering is set first, so any mode CreateTextures sets and fails to restore would
    // show in the checks after it.
    renderer->SetFilteringMode(TRenderer::kFilterLinear);
    ASSERT_TRUE(bubble->CreateTextures());
    std::shared_ptr<TTexture> const first = bubble->GetTextSprite()->mTexture;
    EXPECT_EQ(renderer->GetFilteringMode(), TRenderer::kFilterLinear);
    ASSERT_TRUE(bubble->CreateTextures());
    EXPECT_EQ(bubble->GetTextSprite()->mTexture, first) << "one texture, rendered again";
    EXPECT_EQ(renderer->GetFilteringMode(), TRenderer::kFilterLinear);
}

// Each case logs a fatal report, yet the bubble is still built. It has no text graphic, and
// CreateTextures succeeds while making no texture.
TEST_F(BubbleTest, MissingTablesAreFatalAndLeaveNothingToPlayOrRender)
{
    struct Case {
        char const* own;
        char const* info;
        char const* message;
    } const cases[] = {
        {"{ sound = 'v1' }", "{ font = {} }", "No bounds table for StoryboardBubble!"},
        {"{ bounds = {}, sound = 'nothing' }", "{ font = {} }", "Cannot load sound for StoryboardBubble!"},
        {"{ bounds = {} }", "{ font = {} }", "Cannot load sound for StoryboardBubble!"},
        {"{ bounds = {}, sound = 'v1' }", "{}", "No font table in StoryboardBubble!"},
    };
    for (Case const& c : cases) {
        std::unique_ptr<StoryboardBubble> bubble;
        // ErrorLogOf captures the log written while Make runs, so the report can be searched for
        // afterwards.
        std::string const log = testsupport::ErrorLogOf([&] { bubble = Make(c.own, c.info); });
        EXPECT_NE(log.find(c.message), std::string::npos) << c.message << "\n" << log;
        EXPECT_EQ(bubble->GetTextGraphic(), nullptr);
        EXPECT_TRUE(bubble->CreateTextures());
        EXPECT_FALSE(bubble->GetTextSprite()->mTexture);
    }
}

TEST_F(BubbleTest, FinishStopsOnlyAPlayingVoiceAndFadesFromTheCurrentAlpha)
{
    auto bubble = Make("{ bounds = { w = 60, h = 20 }, sound = 'v1', text = 'Hi' }");
    AudioManager* audio = AudioManager::m_instance;
    Ends ends;
    // The intro sets the bubble's playing flag and starts the voice in the audio manager.
    bubble->StartIntro(ends);
    EXPECT_TRUE(bubble->IsVoicePlaying());
    EXPECT_EQ(audio->GetStatus(str("v1")), AudioManager::kPlaying);
    // Four ticks let the alpha intro raise the text above 0.
    for (int i = 0; i < 4; ++i)
        Tick();
    float const shown = bubble->GetTextSprite()->mDrawSpec.mAlpha;
    EXPECT_GT(shown, 0.0f);

    // The outro clears the playing flag but leaves the sound itself running.
    bubble->StartOutro();
    EXPECT_FALSE(bubble->IsVoicePlaying());
    EXPECT_EQ(audio->GetStatus(str("v1")), AudioManager::kPlaying) << "an outro lets the voice play on";
    // Finish decides by the playing flag, not by the audio status, so this already-cleared bubble
    // stops nothing.
    bubble->Finish();
    EXPECT_EQ(audio->GetStatus(str("v1")), AudioManager::kPlaying) << "not playing by the flag: not stopped";

    // Paused after the outro began: only the fades hold.
    bubble->Pause();
    EXPECT_EQ(audio->GetStatus(str("v1")), AudioManager::kPlaying);
    float const held = bubble->GetTextSprite()->mDrawSpec.mAlpha;
    Tick();
    Tick();
    EXPECT_EQ(bubble->GetTextSprite()->mDrawSpec.mAlpha, held);
    bubble->Resume();
    // After Resume the held fade carries on from its held alpha down to 0.
    TickUntil([&] { return bubble->GetTextSprite()->mDrawSpec.mAlpha == 0.0f; });
    EXPECT_EQ(bubble->GetTextSprite()->mDrawSpec.mAlpha, 0.0f);

    // A second bubble finished while its voice plays stops it.
    auto other = Make("{ bounds = { w = 60, h = 20 }, sound = 'v2', text = 'Hi' }");
    other->StartIntro(ends);
    EXPECT_EQ(audio->GetStatus(str("v2")), AudioManager::kPlaying);
    // Here the flag is still set from the intro, so Finish clears it and stops v2.
    other->Finish();
    EXPECT_FALSE(other->IsVoicePlaying());
    EXPECT_NE(audio->GetStatus(str("v2")), AudioManager::kPlaying);
}

}  // namespace
}  // namespace storyboardtest
