// A scene's sound over the framework audio's fake engine: the music handed
// from scene to scene, and which sound effects are resumed and which are
// armed afresh when a scene is entered again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/adventure/gameplayscene.h"
#include "framework/adventure/gameplaysound.h"
#include "framework/audio/playlist.h"
#include "framework/audio/soundeffect.h"
#include "tests/framework/audio/audio_fixture.h"

namespace {

class SceneSoundTest : public audiotest::AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        WriteList("5,long,1,short,2,mid,3,three,4,b,5");
        WriteAsset("audio/5.ogg", audiotest::Tone(5.0, 660));
        Make();
        At(0);
    }
    void TearDown() override
    {
        scenes.clear();
        AudioTest::TearDown();
    }

    // A scene of the given sounds whose music is the given track list.
    GameplayScene* Scene(char const* name, std::string const& tracks, std::string const& sounds = "{}")
    {
        std::unique_ptr<TLuaTable> scene(Table("{ items = {}, areas = {}, sounds = " + sounds + " }"));
        std::unique_ptr<TLuaTable> playlists(Table("{ " + std::string(name) + " = " + tracks + " }"));
        std::unique_ptr<TLuaTable> playlistinfo(Table("{ timecrossfade = 500, timefadeout = 500 }"));
        std::unique_ptr<TLuaTable> empty(Table("{}"));
        scenes.push_back(std::make_unique<GameplayScene>(str(name), scene.get(), empty.get(), empty.get(),
                                                         playlists.get(), playlistinfo.get(), empty.get(),
                                                         empty.get()));
        return scenes.back().get();
    }
    // Frame time and the scene advance together, 16 ms a step.
    void Run(GameplayScene* scene, unsigned int end)
    {
        while (time->m_now + 16 <= end) {
            Tick(time->m_now + 16);
            scene->Update(16);
        }
    }
    int Status(char const* name) { return audio->GetStatus(str(name)); }

    std::vector<std::unique_ptr<GameplayScene>> scenes;
};

TEST_F(SceneSoundTest, MusicIsHandedFromSceneToScene)
{
    GameplayScene* hall = Scene("hall", "{ 'long' }");
    GameplayScene* cellar = Scene("cellar", "{ 'long', 'b' }");
    GameplayScene* tower = Scene("tower", "{ 'b' }");
    ASSERT_EQ(hall->m_playlist->GetTracks().size(), 1u);
    ASSERT_EQ(cellar->m_playlist->GetTracks().size(), 2u);

    // The first scene shown starts its own music.
    hall->FadeIn(nullptr);
    EXPECT_TRUE(hall->m_playlist->IsPlaying());
    Run(hall, 1000);
    SoundPlayData* running = Record(1);
    ASSERT_NE(running, nullptr);

    // Leaving for a scene that shares the track: it plays on, now the
    // cellar's; entering the cellar starts nothing over.
    hall->FadeOut(cellar);
    cellar->FadeIn(hall);
    EXPECT_FALSE(hall->m_playlist->IsPlaying());
    EXPECT_TRUE(cellar->m_playlist->IsPlaying());
    EXPECT_EQ(Record(1), running);
    EXPECT_EQ(audio->GetSound(1)->m_instances.size(), 1u);

    // To a scene without it: the tower's track comes in, the old one fades.
    cellar->FadeOut(tower);
    tower->FadeIn(cellar);
    EXPECT_TRUE(tower->m_playlist->IsPlaying());
    EXPECT_FALSE(cellar->m_playlist->IsPlaying());
    Run(tower, 2000);
    EXPECT_EQ(Status("b"), 1);
    EXPECT_NE(Status("long"), 1);
}

TEST_F(SceneSoundTest, EnteringAgainArmsWhatHadNotStartedAndResumesTheRest)
{
    std::string const sounds = "{ { name = 'drip', sounds = { 'short' }, initialdelay = 1000 },"
                               "  { name = 'wind', sounds = { 'long' }, loop = true },"
                               "  { name = 'bell', sounds = { 'mid' }, delay = 300 } }";
    GameplayScene* hall = Scene("hall", "{}", sounds);
    GameplayScene* cellar = Scene("cellar", "{}");
    GameplaySound* drip = hall->m_sounds[0].get();
    GameplaySound* wind = hall->m_sounds[1].get();
    GameplaySound* bell = hall->m_sounds[2].get();
    EXPECT_TRUE(hall->ActivateSound(str("drip")));
    EXPECT_TRUE(hall->ActivateSound(str("wind")));
    hall->FadeIn(nullptr);
    Run(hall, 512);
    // The drip is still counting down its delay; the wind plays.
    EXPECT_TRUE(drip->IsActive());
    EXPECT_EQ(drip->m_effect->CurrentSound(), 0u);
    EXPECT_EQ(drip->m_effect->GetCountdown(), 1000 - 512);
    ASSERT_NE(wind->m_effect->CurrentSound(), 0u);
    SoundPlayData* blowing = Record(wind->m_effect->CurrentSound());

    hall->FadeOut(cellar);
    EXPECT_NE(Status("long"), 1);
    Run(hall, 800);

    // A saved game may bring a sound back active that was never armed.
    unsigned char const active = 0x01;
    bell->SetSaveData(&active);
    EXPECT_EQ(bell->m_effect->GetCountdown(), -1);

    hall->FadeIn(cellar);
    // Armed afresh: the delay starts over.
    EXPECT_EQ(drip->m_effect->GetCountdown(), 1000);
    EXPECT_EQ(bell->m_effect->GetCountdown(), 300);
    // Resumed: the same sound goes on.
    EXPECT_EQ(Status("long"), 1);
    EXPECT_EQ(Record(wind->m_effect->CurrentSound()), blowing);
    Run(hall, 1808);
    EXPECT_NE(drip->m_effect->CurrentSound(), 0u);
}

}  // namespace
