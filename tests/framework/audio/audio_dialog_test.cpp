// A character dialogue's voice through the framework's audio manager (on
// the sound engine's fake backend): the voice ends the line after its
// length, a click cuts it, and a voice that another holder keeps loaded
// outlives the dialogue without calling back into it.
#include <gtest/gtest.h>

#include <memory>

#include "framework/dialogue/characterdialog.h"
#include "framework/motion/transformmanager.h"
#include "tests/framework/audio/audio_fixture.h"

namespace audiotest {
namespace {

char const kShared[] =
    "{ info = { bounds = { w = 100, h = 40 }, timeslide = 96, distanceslide = 50, timebubblefade = 48,"
    "           maxbubblefade = 1 },"
    "  hero = { left = true, y = 600, font = {} } }";

class DialogVoiceTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        Make();
        manager = new TransformManager();
        Tick(1000);
    }
    void TearDown() override
    {
        Singleton<TransformManager>::Destroy();
        AudioTest::TearDown();
    }

    std::unique_ptr<CharacterDialog> Dialog(char const* own)
    {
        std::unique_ptr<TLuaTable> d(Table(own)), s(Table(kShared));
        return std::make_unique<CharacterDialog>(d.get(), s.get());
    }
    // One framework tick of 16 ms: the audio manager, then the animations.
    void Frame()
    {
        Tick(time->m_now + 16);
        manager->Update();
    }
    template <class F>
    void Until(F const& done, int limit = 200)
    {
        for (int i = 0; i < limit && !done(); ++i)
            Frame();
        ASSERT_TRUE(done());
    }
    static void Called(void* context, TM_Transform*) { ++*static_cast<int*>(context); }

    TransformManager* manager = nullptr;
};

TEST_F(DialogVoiceTest, VoiceEndsTheLineAfterItsLength)
{
    auto d = Dialog("{ image = 'hero', sound = 'short' }");  // 1000 ms
    ASSERT_NE(d->m_voice, 0u);
    int calls = 0;
    Callback cb{&calls, &Called};
    d->ShowDialog(&cb);
    Until([&] { return d->m_speaking; });
    unsigned int const began = time->m_now;
    EXPECT_EQ(audio->GetStatus(str("short")), AudioManager::kPlaying);
    Until([&] { return !d->m_speaking; });
    EXPECT_NEAR(double(time->m_now - began), 1000.0, 20.0);
    EXPECT_TRUE(d->m_bubbleShown);  // now fading out
    Until([&] { return calls == 1; });
    EXPECT_FALSE(d->m_bubbleShown);
}

TEST_F(DialogVoiceTest, ClickCutsTheVoice)
{
    auto d = Dialog("{ image = 'hero', sound = 'long' }");
    d->ShowDialog(nullptr);
    Until([&] { return d->m_speaking; });
    Frame();
    d->StopDialog();
    EXPECT_FALSE(d->m_speaking);
    EXPECT_EQ(audio->GetStatus(str("long")), AudioManager::kStopped);
    Until([&] { return !d->m_bubbleShown; });
}

TEST_F(DialogVoiceTest, SharedVoiceOutlivesTheDialogue)
{
    unsigned int const held = audio->Add(str("short"), false);  // another holder of the same sound
    auto d = Dialog("{ image = 'hero', sound = 'short' }");
    ASSERT_EQ(d->m_voice, held);
    d->ShowDialog(nullptr);
    Until([&] { return d->m_speaking; });
    d.reset();  // the voice plays on for the other holder
    EXPECT_EQ(audio->GetStatus(str("short")), AudioManager::kPlaying);
    for (int i = 0; i < 80; ++i)  // past its end: nobody calls the freed dialogue
        Frame();
    EXPECT_NE(audio->GetStatus(str("short")), AudioManager::kPlaying);
    audio->Delete(held, false);
}

}  // namespace
}  // namespace audiotest
