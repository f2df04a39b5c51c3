// Character dialogues on a real offscreen frame: the transform manager on a
// hand-driven frame time, textures and fonts as memory files, and a fake of
// the dialogues' audio calls that records them and lets the test end a
// voice when it likes.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/dialogue/characterdialog.h"
#include "framework/dialogue/characterdialogcontroller.h"
#include "framework/motion/deltatime.h"
#include "framework/audio/dialogaudio.h"
#include "framework/motion/transformmanager.h"
#include "tests/framework/core/lua_fixture.h"
#include "tests/render/imagewriters.h"
#include "tests/render/renderfixture.h"
#include "tests/render/textfonts.h"

namespace frameworktest {

// What the dialogues asked of the audio.
struct FakeAudio {
    std::vector<std::string> log;
    std::map<unsigned int, TSoundCallBack*> playing;  // voices started with a callback
    std::map<std::string, unsigned int> ids;
    unsigned int nextId = 1;

    static FakeAudio*& Current()
    {
        static FakeAudio* fake = nullptr;
        return fake;
    }
    // Null puts the real calls back.
    static void Install(FakeAudio* fake)
    {
        static DialogAudio const real = DialogAudio::Current();
        Current() = fake;
        DialogAudio& audio = DialogAudio::Current();
        if (!fake) {
            audio = real;
            return;
        }
        audio.add = [](str const& name) -> unsigned int {
            FakeAudio* f = Current();
            std::string const n = name.c_str();
            f->log.push_back("add " + n);
            if (n.empty() || n.rfind("missing", 0) == 0)
                return 0u;
            return f->ids.emplace(n, f->nextId++).first->second;
        };
        audio.play = [](unsigned int id, TSoundCallBack* cb) {
            Current()->log.push_back("play " + std::to_string(id));
            if (cb)
                Current()->playing[id] = cb;
            return true;
        };
        audio.stop = [](unsigned int id) {
            Current()->log.push_back("stop " + std::to_string(id));
            Current()->playing.erase(id);
        };
        audio.pause = [](unsigned int id) { Current()->log.push_back("pause " + std::to_string(id)); };
        audio.resume = [](unsigned int id) { Current()->log.push_back("resume " + std::to_string(id)); };
        audio.release = [](unsigned int id) { Current()->log.push_back("release " + std::to_string(id)); };
        audio.forget = [](TSoundCallBack* cb) {
            for (auto it = Current()->playing.begin(); it != Current()->playing.end();)
                it = it->second == cb ? Current()->playing.erase(it) : std::next(it);
        };
    }
    // The voice has played out: its callback is told, as the audio
    // manager's tick would.
    void Finish(unsigned int id)
    {
        auto found = playing.find(id);
        ASSERT_NE(found, playing.end()) << "voice " << id << " is not playing";
        TSoundCallBack* cb = found->second;
        playing.erase(found);
        cb->OnComplete(nullptr, nullptr);
    }
    unsigned int Id(std::string const& name) const
    {
        auto found = ids.find(name);
        return found == ids.end() ? 0 : found->second;
    }
};

// The shared table of the examples: a 200 x 100 bubble, a text box of
// 160 x 60, and two characters with 300 x 400 portraits standing at
// y 600, the hero on the left and the sage on the right.
inline char const* const kShared =
    "{ groupid = 0,\n"
    "  info = { image = 'bubble.png', bounds = { x = 0, y = 0, w = 160, h = 60 }, textx = 60, texty = 40,\n"
    "           timeslide = 160, distanceslide = 300, timebubblefade = 80, maxbubblefade = 1 },\n"
    "  hero = { image = 'hero.png', left = true, y = 600, bubblex = 250, bubbley = -50,\n"
    "           font = { 'fonts/box.mvec', 20, { 0, 0, 0, 1 } } },\n"
    "  sage = { image = 'sage.png', y = 600, bubblex = 250, bubbley = -50,\n"
    "           font = { 'fonts/box.mvec', 20, { 0, 0, 0, 1 } } } }";

class DialogTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        textfonts::ServeFonts();
        m_time = new DeltaTime();
        m_manager = new TransformManager();
        m_time->m_now = 1000;
        Image("hero.png", 300, 400, {220, 40, 40, 255});
        Image("sage.png", 300, 400, {40, 40, 220, 255});
        Image("bubble.png", 200, 100, {40, 220, 40, 255});
        FakeAudio::Install(&m_audio);
    }
    void TearDown() override
    {
        FakeAudio::Install(nullptr);
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
        RenderTest::TearDown();
    }

    void Image(std::string const& name, int w, int h, std::vector<unsigned char> const& rgba)
    {
        TPngSpec png;
        png.width = w;
        png.height = h;
        for (int i = 0; i < w * h; ++i)
            png.samples.insert(png.samples.end(), rgba.begin(), rgba.end());
        m_files.Add(name, MakePng(png));
    }

    // One framework tick of 16 ms.
    void Tick()
    {
        m_time->m_now += 16;
        m_manager->Update();
    }
    void Ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            Tick();
    }

    std::unique_ptr<TLuaTable> Table(std::string const& text) { return m_lua.Table(text); }
    std::unique_ptr<CharacterDialog> Dialog(std::string const& own, char const* shared = kShared)
    {
        auto d = Table(own);
        auto s = Table(shared);
        return std::make_unique<CharacterDialog>(d.get(), s.get());
    }

    // Writes the back buffer as a PNG under the build folder.
    void SaveFrame(char const* name)
    {
        TPngSpec png;
        png.width = kWidth;
        png.height = kHeight;
        for (TColor32 c : mGL->Pixels(0, 0, kWidth, kHeight))
            png.samples.insert(png.samples.end(),
                               {static_cast<unsigned char>(c.mValue >> 16), static_cast<unsigned char>(c.mValue >> 8),
                                static_cast<unsigned char>(c.mValue), 255});
        TBytes const bytes = MakePng(png);
        std::ofstream(std::string(NB_BIN_DIR) + "/../" + name, std::ios::binary)
            .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    DeltaTime* m_time = nullptr;
    TransformManager* m_manager = nullptr;
    TMemoryFiles m_files;
    LuaTables m_lua;
    FakeAudio m_audio;
};

}  // namespace frameworktest
