// Shared ground of the map, travel and tutorial tests: the player's
// progress as the test sets it, and a real offscreen frame with the
// transform manager on a hand-driven frame time, images as memory files and
// script tables from a Lua state of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/adventure/mapprogress.h"
#include "framework/motion/deltatime.h"
#include "framework/motion/transformmanager.h"
#include "nblib/files/file.h"
#include "tests/framework/core/lua_fixture.h"
#include "tests/render/imagewriters.h"
#include "tests/render/renderfixture.h"
#include "tests/render/textfonts.h"

namespace maptest {

// The player's progress, installed while it lives.
struct FakeProgress : PlayerProgress {
    FakeProgress() { ms_instance = this; }
    ~FakeProgress() override { ms_instance = nullptr; }
    unsigned int GetCurrentLocation(bool zeroBased) override { return zeroBased ? location - 1 : location; }
    unsigned char GetTutorialsShown() override { return shown; }
    void AddTutorialShown(unsigned int bit) override { recorded.push_back(bit); }
    void SetGameState(unsigned char state) override { gameState = state; }
    void SaveProfile() override { ++saves; }

    unsigned int location = 1;  // counted from 1
    unsigned char shown = 0;
    std::vector<unsigned int> recorded;
    int gameState = -1;
    int saves = 0;
};

// A transform callback that counts its calls in the int its context points to.
inline void Count(void* context, TM_Transform*) { ++*static_cast<int*>(context); }

// A PNG of one colour.
inline TBytes SolidPng(int w, int h, std::vector<unsigned char> const& rgba)
{
    TPngSpec png;
    png.width = w;
    png.height = h;
    for (int i = 0; i < w * h; ++i)
        png.samples.insert(png.samples.end(), rgba.begin(), rgba.end());
    return MakePng(png);
}

class SceneTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        textfonts::ServeFonts();
        ASSERT_TRUE(textfonts::ServeStagedSans(sans)) << "the build stages assets/fonts/sans.mvec";
        time = new DeltaTime();
        transforms = new TransformManager();
        time->m_now = 1000;
    }
    void TearDown() override
    {
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
        textfonts::ForgetFonts();
        RenderTest::TearDown();
    }

    void Image(std::string const& name, int w, int h, std::vector<unsigned char> const& rgba)
    {
        files.Add(name, SolidPng(w, h, rgba));
    }
    // Framework ticks of 16 ms (the last one shorter when ms is not a multiple).
    void Tick(unsigned int ms = 16)
    {
        while (ms > 0) {
            unsigned int const step = ms < 16 ? ms : 16;
            time->m_now += step;
            time->m_delta = step;
            transforms->Update();
            ms -= step;
        }
    }

    std::vector<char> sans;
    DeltaTime* time = nullptr;
    TransformManager* transforms = nullptr;
    TMemoryFiles files;
    frameworktest::LuaTables lua;
    FakeProgress progress;
};

}  // namespace maptest
