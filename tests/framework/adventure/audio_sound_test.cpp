// Ambient sound entities over the framework audio's fake sound engine, with
// the frame time and the entity's updates driven by hand every 16 ms.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/adventure/gameplaysound.h"
#include "framework/audio/soundeffect.h"
#include "tests/framework/audio/audio_fixture.h"

namespace audiotest {
namespace {

// Fixture that builds GameplaySound entities from Lua table text and moves the frame time and the
// entity forward together.
class SoundEntityTest : public AudioTest {
protected:
    void SetUp() override
    {
        AudioTest::SetUp();
        Make();
    }
    // The table is deleted as soon as the entity is built, so GameplaySound must copy everything
    // it needs while it is being constructed.
    std::unique_ptr<GameplaySound> Sound(char const* lua)
    {
        TLuaTable* table = Table(lua);
        auto sound = std::make_unique<GameplaySound>(table);
        delete table;
        return sound;
    }
    // Frame time and the entity advance together, 16 ms a step.
    void Run(GameplaySound& sound, unsigned int end)
    {
        // A step is taken only while a whole 16 ms step still fits before end, so the clock never
        // passes end. For example, running from 0 to 500 takes 31 steps and stops at 496. Tick
        // comes before Update so that the entity sees the new frame time.
        while (time->m_now + 16 <= end) {
            Tick(time->m_now + 16);
            sound.Update(16);
        }
    }
};

// With a 500 ms initialdelay there is still no sound at 480 but it plays at 512. The entity stays
// active while the sound lasts and clears its active bit once the sound has ended.
TEST_F(SoundEntityTest, AOneShotIsActiveUntilItsSoundEnds)
{
    auto sound = Sound("{ name = 'bell', depth = 3, sounds = { 'short' }, initialdelay = 500 }");
    // Building the entity does not activate it.
    EXPECT_EQ(sound->m_flags, 0x00);
    EXPECT_EQ(std::string(sound->m_name.c_str()), "bell");
    EXPECT_EQ(sound->m_depth, 3u);
    At(0);
    sound->Activate(false);
    EXPECT_EQ(sound->m_flags, GameplayEntity::kActive);
    Run(*sound, 480);  // the start delay runs
    EXPECT_TRUE(sound->IsActive());
    EXPECT_EQ(sound->m_effect->CurrentSound(), 0u);
    Run(*sound, 512);
    // In these tests a status of 1 means the sound is playing, 2 means paused and 3 is what is
    // left after a deactivated loop.
    EXPECT_EQ(audio->GetStatus(str("short")), 1);
    Run(*sound, 1496);  // the one-second sound still plays
    EXPECT_TRUE(sound->IsActive());
    Run(*sound, 1600);
    EXPECT_FALSE(sound->IsActive());
    std::vector<unsigned char> record;
    sound->GetSaveData(record);
    // After a one-shot ends, its saved flags byte is 0x00.
    EXPECT_EQ(record, std::vector<unsigned char>{0x00});
}

// With loop set, the sound stays active over five seconds of 100 ms delays, and Deactivate(true)
// clears the active bit at once.
TEST_F(SoundEntityTest, ALoopStaysActiveUntilDeactivated)
{
    auto sound = Sound("{ sounds = { 'short' }, loop = true, delay = 100 }");
    At(0);
    sound->Activate(true);
    Run(*sound, 5000);
    EXPECT_TRUE(sound->IsActive());
    EXPECT_EQ(audio->GetStatus(str("short")), 1);
    sound->Deactivate(true);
    EXPECT_FALSE(sound->IsActive());
    Run(*sound, 8000);
    EXPECT_EQ(audio->GetStatus(str("short")), 3);
}

TEST_F(SoundEntityTest, SwitchedOffDuringItsStartDelayItNeverStarts)
{
    // The same check is run for a one-shot and a loop. Each is switched off 200 ms into a 500 ms
    // delay, which must cancel the start completely.
    for (char const* lua : {"{ sounds = { 'short' }, initialdelay = 500 }",
                            "{ sounds = { 'short' }, loop = true, initialdelay = 500 }"}) {
        auto sound = Sound(lua);
        // The clock carries on from where the previous pass left it instead of going back to 0.
        At(time->m_now);
        sound->Activate(false);
        Run(*sound, time->m_now + 200);
        sound->Deactivate(false);
        Run(*sound, time->m_now + 3000);
        EXPECT_EQ(sound->m_effect->CurrentSound(), 0u) << lua;
        EXPECT_NE(audio->GetStatus(str("short")), 1) << lua;
        EXPECT_FALSE(sound->IsActive()) << lua;
        // Activated again it starts after the whole delay.
        unsigned int const from = time->m_now;
        sound->Activate(false);
        // When activated again, the full 500 ms delay applies: nothing plays at 496 ms and the
        // sound plays at 512 ms.
        Run(*sound, from + 496);
        EXPECT_EQ(sound->m_effect->CurrentSound(), 0u) << lua;
        Run(*sound, from + 512);
        EXPECT_EQ(audio->GetStatus(str("short")), 1) << lua;
        sound->Deactivate(false);
        // The sound is stopped so that the next pass begins from silence.
        Run(*sound, time->m_now + 100);
    }
}

TEST_F(SoundEntityTest, PauseResumeAndAssets)
{
    auto sound = Sound("{ sounds = { 'long' } }");
    // LoadAssets gives one id for each listed sound, and ReleaseAssets empties that list again.
    sound->LoadAssets();
    EXPECT_EQ(sound->m_effect->GetIds().size(), 1u);
    At(0);
    sound->Activate(false);
    Run(*sound, 100);
    EXPECT_EQ(audio->GetStatus(str("long")), 1);
    sound->Pause();
    Run(*sound, 200);
    EXPECT_EQ(audio->GetStatus(str("long")), 2);
    sound->Resume();
    Run(*sound, 300);
    EXPECT_EQ(audio->GetStatus(str("long")), 1);
    sound->Deactivate(false);
    sound->ReleaseAssets();
    EXPECT_TRUE(sound->m_effect->GetIds().empty());
    // A restore takes the bits only: nothing is armed.
    unsigned char const saved = 0x01;
    // Setting only the active bit from a save marks the entity active but leaves its effect
    // unarmed, so nothing plays within the next second.
    sound->SetSaveData(&saved);
    EXPECT_TRUE(sound->IsActive());
    Run(*sound, 1000);
    EXPECT_EQ(sound->m_effect->CurrentSound(), 0u);
}

}  // namespace
}  // namespace audiotest
