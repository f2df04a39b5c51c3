// The HUD parts' fixture: the game harness with flat-coloured animations and
// tone sounds in the test's assets folder, description tables made in the
// window script, framework ticks of 16 ms driven by hand (the harness's own
// loop is never stepped), and frames drawn on the offscreen driver and read
// back pixel by pixel.
#pragma once

#include <GL/gl.h>
#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/audio/audiomanager.h"
#include "framework/core/callback.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "nblib/platform/platform.h"
#include "nblib/platform/platformdata.h"
#include "nblib/render/renderer.h"
#include "nblib/script/luaobject.h"
#include "tests/game/game_fixture.h"
#include "tests/render/imagewriters.h"
#include "tools/anmtool/anmwrite.h"
#include "tools/mksound/mksound.h"

namespace hudtest {

// One frame of a flat-coloured animation: its size, registration point and
// colour (0xAARRGGBB). A frame may put a second colour in a block of rows.
struct FlatFrame {
    int w, h;
    int regX, regY;
    unsigned int colour;
    int bandTop = 0, bandBottom = 0;  // rows [bandTop, bandBottom) take band
    unsigned int band = 0;
};

// A Callback that counts its calls, notes whether any came with a
// transform, and runs `then` on the first.
struct CallbackProbe {
    Callback record{this, &CallbackProbe::Hear};
    int calls = 0;
    bool withTransform = false;
    std::function<void()> then;
    static void Hear(void* context, TM_Transform* transform)
    {
        auto* self = static_cast<CallbackProbe*>(context);
        ++self->calls;
        self->withTransform |= transform != nullptr;
        if (self->then && self->calls == 1)
            self->then();
    }
};

class HudTest : public gametest::GameTest {
protected:
    // The frames side by side on one sheet, as "name.png" and "name.anm".
    void WriteAnimation(std::string const& name, std::vector<FlatFrame> const& frames)
    {
        TAnimationDesc desc;
        std::string const leaf = name.substr(name.rfind('/') + 1);
        desc.mImageFile = str((leaf + ".png").c_str());
        int width = 0, height = 0;
        for (FlatFrame const& f : frames) {
            TAnimFrame frame;
            frame.mX = width;
            frame.mW = f.w;
            frame.mH = f.h;
            frame.mRegX = f.regX;
            frame.mRegY = f.regY;
            desc.mFrames.push_back(frame);
            width += f.w;
            height = std::max(height, f.h);
        }
        desc.Measure();
        TPngSpec spec;
        spec.width = width;
        spec.height = height;
        spec.colourType = 6;  // RGBA
        for (int y = 0; y < height; ++y) {
            int left = 0;
            for (FlatFrame const& f : frames) {
                unsigned int c = y < f.h ? (y >= f.bandTop && y < f.bandBottom ? f.band : f.colour) : 0;
                for (int x = 0; x < f.w; ++x)
                    spec.samples.insert(spec.samples.end(), {static_cast<unsigned char>(c >> 16),
                                                             static_cast<unsigned char>(c >> 8),
                                                             static_cast<unsigned char>(c),
                                                             static_cast<unsigned char>(c >> 24)});
                left += f.w;
            }
        }
        TBytes const png = MakePng(spec);
        WriteAsset(name + ".png", std::string(png.begin(), png.end()));
        std::vector<unsigned char> const anm = nbAnmBytes(desc, 2);
        WriteAsset(name + ".anm", std::string(anm.begin(), anm.end()));
    }

    // The sound list with a short tone under each name (ids follow the order).
    void WriteSounds(std::vector<std::string> const& names)
    {
        std::string list = std::to_string(names.size());
        std::vector<unsigned char> ogg;
        std::string error;
        ASSERT_TRUE(nbMakeSound("sound rate=22050 channels=1 seconds=0.5\ntone freq=440 amp=0.5\n", &ogg, &error))
            << error;
        for (size_t i = 0; i < names.size(); ++i) {
            list += "," + names[i] + "," + std::to_string(i + 1);
            WriteAsset("audio/" + std::to_string(i + 1) + ".ogg", std::string(ogg.begin(), ogg.end()));
        }
        WriteAsset("audio/snd.txt", list);
    }

    // A description table from Lua text, made in the window script.
    static std::unique_ptr<TLuaTable> Table(std::string const& lua)
    {
        EXPECT_EQ(Script()->DoLuaString(str(("gHudTestTable = " + lua).c_str())), 0) << lua;
        return std::unique_ptr<TLuaTable>(Script()->GetGlobalTable(str("gHudTestTable")));
    }

    // Framework ticks of 16 ms: the frame time, then the transform manager
    // (whose callbacks run in it) and the audio manager.
    static void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            DeltaTime* time = DeltaTime::m_instance;
            time->UpdateTime(time->m_now + 16);
            TransformManager::m_instance->Update();
            AudioManager::m_instance->Update();
        }
    }
    // Ticks on until the frame time has moved on by at least ms.
    static void Run(unsigned int ms)
    {
        unsigned int const end = DeltaTime::m_instance->m_now + ms;
        while (static_cast<int>(DeltaTime::m_instance->m_now - end) < 0)
            Tick();
    }
    static unsigned int Now() { return DeltaTime::m_instance->m_now; }

    // One frame on black, not presented: its pixels stay readable.
    template <class F>
    static void DrawFrame(F const& draw)
    {
        TRenderer* renderer = TRenderer::GetInstance();
        ASSERT_TRUE(renderer->BeginDraw(false));
        ASSERT_TRUE(renderer->Begin2d());
        renderer->FillRect(TURect{0, 0, 800, 600}, TColor{0, 0, 0, 1});
        renderer->SetFilteringMode(TRenderer::kFilterPoint);
        draw();
        renderer->End2d();
        renderer->EndDraw(false);
    }
    // The drawn pixel at (x, y) from the top left, as 0xRRGGBB.
    static unsigned int Pixel(int x, int y)
    {
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(TPlatform::GetInstance()->GetPlatformData()->GetWindow(), &width, &height);
        unsigned char rgba[4] = {};
        glReadBuffer(GL_BACK);
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return (static_cast<unsigned int>(rgba[0]) << 16) | (static_cast<unsigned int>(rgba[1]) << 8) | rgba[2];
    }
};

}  // namespace hudtest
