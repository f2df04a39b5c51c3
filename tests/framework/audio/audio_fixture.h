// The audio manager over the sound engine's fake backend (no sound thread),
// with the frame time driven by hand. The sound list and the numbered Ogg
// files are written into a temporary assets folder; the sounds are tones
// made by mksound at test time.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/audio/audiomanager.h"
#include "framework/motion/deltatime.h"
#include "framework/audio/volumegroup.h"
#include "nblib/lua/lauxlib.h"
#include "nblib/lua/lua.h"
#include "nblib/script/luaobject.h"
#include "tests/sound/sound_fixture.h"

namespace audiotest {

// An Ogg tone of the given length, made once per process.
inline std::vector<unsigned char> const& Tone(double seconds, double freq = 440)
{
    static std::map<std::pair<double, double>, std::vector<unsigned char>> made;
    auto& ogg = made[{seconds, freq}];
    if (ogg.empty())
        ogg = soundtest::MakeOgg(soundtest::ToneDescription(seconds, 2, freq));
    return ogg;
}

// Counts the completion notices it hears and when (frame time) they came.
class Notices : public TSoundCallBack {
public:
    void OnComplete(std::shared_ptr<TSoundInstance>, std::shared_ptr<TSound>) override
    {
        times.push_back(DeltaTime::Now());
        if (then)
            then();
    }
    std::vector<unsigned int> times;
    std::function<void()> then;
};

class AudioTest : public soundtest::SoundEngine {
protected:
    // The default sounds: ids 1 to 4 of 5000, 1000, 2000 and 3000 ms.
    void SetUp() override { StartWith(kFake); }

    void StartWith(EBackend backend)
    {
        Start(backend);
        WriteList("4,long,1,short,2,mid,3,three,4");
        WriteAsset("audio/1.ogg", Tone(5.0));
        WriteAsset("audio/2.ogg", Tone(1.0));
        WriteAsset("audio/3.ogg", Tone(2.0));
        WriteAsset("audio/4.ogg", Tone(3.0));
        time = new DeltaTime();
        time->m_firstUpdate = false;
    }

    void TearDown() override
    {
        Singleton<AudioManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
        if (L)
            lua_close(L);
        L = nullptr;
        SoundEngine::TearDown();
    }

    void WriteList(std::string const& text)
    {
        WriteAsset("audio/snd.txt", std::vector<unsigned char>(text.begin(), text.end()));
    }

    AudioManager* Make()
    {
        audio = new AudioManager();
        return audio;
    }

    // One framework tick at frame time now.
    void Tick(unsigned int now)
    {
        time->m_now = now;
        audio->Update();
    }
    // Ticks every 16 ms from the current time up to and including end.
    void RunTo(unsigned int end)
    {
        for (unsigned int t = time->m_now + 16; t <= end; t += 16)
            Tick(t);
        if (time->m_now != end)
            Tick(end);
    }
    void At(unsigned int now) { time->m_now = now; }

    SoundPlayData* Record(unsigned int id, size_t n = 0)
    {
        Sound* sound = audio->GetSound(id);
        return sound && n < sound->m_instances.size() ? sound->m_instances[n] : nullptr;
    }
    // The gain the engine last gave the source of the latest stream.
    float LastGain(unsigned int source)
    {
        auto const& gains = fake->Get(source).gains;
        return gains.empty() ? -1.0f : gains.back();
    }

    // A Lua table from its text; owned by the caller.
    TLuaTable* Table(std::string const& text)
    {
        if (!L)
            L = lua_open();
        std::string const chunk = "return " + text;
        if (luaL_loadbuffer(L, chunk.c_str(), chunk.size(), "table") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
            ADD_FAILURE() << "bad table " << text;
            return nullptr;
        }
        return new TLuaTable(L);
    }

    DeltaTime* time = nullptr;
    AudioManager* audio = nullptr;
    lua_State* L = nullptr;
};

}  // namespace audiotest
