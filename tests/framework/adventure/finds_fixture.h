// Hidden items and inventories on a real offscreen frame: animations of
// flat-coloured frames made with anmtool's writer and held as memory files,
// script tables from a Lua state of the test's own, and the frame time and
// the transform manager driven by hand in 16 ms ticks.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/callback.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "tests/framework/widgets/bitmap_fixture.h"
#include "tests/framework/core/lua_fixture.h"
#include "tests/render/animfixture.h"

namespace adventuretest {

using Probe = frameworktest::CallbackProbe;

// A frame of a test animation: its colour at each pixel (x, y from the
// frame's top-left corner).
using FramePaint = std::function<unsigned int(int x, int y)>;

inline FramePaint Flat(unsigned int colour)
{
    return [colour](int, int) { return colour; };
}

class FindsTest : public AnimTest {
protected:
    void SetUp() override
    {
        AnimTest::SetUp();
        time = new DeltaTime();
        time->UpdateTime(1000);
        transforms = new TransformManager();
    }
    void TearDown() override
    {
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
        AnimTest::TearDown();
    }

    // One framework tick dt ms after the last: the frame time, then the
    // transform manager.
    void Tick(unsigned int dt = 16)
    {
        time->UpdateTime(time->m_now + dt);
        transforms->Update();
    }
    void Ticks(int count, unsigned int dt = 16)
    {
        for (int i = 0; i < count; ++i)
            Tick(dt);
    }

    // An animation "anims/<name>" of w x h frames side by side on one sheet,
    // every frame's registration point (and the animation's) at its centre.
    void Animation(std::string const& name, int w, int h, std::vector<FramePaint> const& frames)
    {
        int const count = static_cast<int>(frames.size());
        TAnimationDesc desc;
        desc.mImageFile = str((name + ".png").c_str());
        desc.mRegX = w / 2;
        desc.mRegY = h / 2;
        for (int i = 0; i < count; ++i)
            desc.mFrames.push_back(AnimFrame(i * w, 0, w, h, w / 2, h / 2));
        mFiles.Add("anims/" + name + ".png", AnimSheet(w * count, h, [&](int x, int y) {
                       return TColor32(frames[static_cast<size_t>(x / w)](x % w, y));
                   }));
        mFiles.Add("anims/" + name + ".anm", AnmFile(desc));
    }
    // A plain image "anims/<name>.png".
    void Image(std::string const& name, int w, int h, FramePaint const& paint)
    {
        mFiles.Add("anims/" + name + ".png", AnimSheet(w, h, [&](int x, int y) { return TColor32(paint(x, y)); }));
    }

    // Red, green and blue of the back buffer's pixel, each within 3 of the
    // expected value.
    static bool Near(TColor32 got, int r, int g, int b)
    {
        return std::abs(got.Red() - r) <= 3 && std::abs(got.Green() - g) <= 3 && std::abs(got.Blue() - b) <= 3;
    }
    static std::string Rgb(TColor32 c)
    {
        return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
    }

    frameworktest::LuaTables lua;
    DeltaTime* time = nullptr;
    TransformManager* transforms = nullptr;
};

}  // namespace adventuretest
