// The particle window built by screen scripts: run ahead on load, the
// function filter, constant data inputs, freezing under a modal dialog and
// the effect on read-back pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/screens/particlefunctions.h"
#include "framework/screens/particlewindow.h"
#include "nblib/render/particlecollection.h"
#include "nblib/window/modalwindow.h"
#include "tests/framework/screens/screens_fixture.h"

namespace frameworktest {
namespace {

// Particles made at a steady rate, moving right at 10 pixels a second.
char const kDrift[] =
    "SetNumParticles(200)\n"
    "pPosition:Init(Vec2(0, 0))\n"
    "pPosition:Anim(pPosition + fTimeScale(Vec2(10, 0)))\n"
    "function Update(s) CreateParticles(s * 20) end\n";

// x and y of each live particle in the system's order, flattened so two systems compare in one
// expectation.
std::vector<float> Positions(TLuaParticleSystem& system)
{
    std::vector<float> out;
    for (float const* p : system.GetParticles()->GetLive()) {
        out.push_back(p[0]);
        out.push_back(p[1]);
    }
    return out;
}

class ParticleWindowTest : public ScreensTest {
protected:
    // A title screen holding one particle window of the given keys.
    ParticleSystemWindow* Make(std::string const& keys)
    {
        // A black background: frames of earlier tests may still be there.
        unsigned char const black[4] = {0, 0, 0, 255};
        WriteImage("images/black.png", 8, 8, black, false);
        // The particle window sits at (100, 50) in the dialog, with the keys spliced into its
        // description unchanged.
        WriteAsset("scripts/mainloop.lua", "return function()\n"
                                           "  PushModal( 'title' )\n"
                                           "  MakeDialog{ Bitmap{ image = 'images/black.png', scale = 100 }, "
                                           "ParticleWindow{ name = 'fx', x = 100, y = 50, w = 200, h = 200, " +
                                               keys + " } }\n"
                                           "  WaitForMessage()\n"
                                           "end\n");
        Scan();
        // EXPECT rather than ASSERT, since gtest's fatal assertions need a function returning
        // void.
        EXPECT_TRUE(script->RunScript(str("scripts/mainloop.lua")));
        Frames(2);
        // A missing dialog, a missing 'fx' child or a child of another type all give null, which
        // each test stops on.
        TModalWindow* top = manager->GetTopModalWindow();
        TWindow* w = top ? top->GetChildWindow(str("fx"), -1) : nullptr;
        if (!w || !w->IsKindOf(ParticleSystemWindow::ClassId()))
            return nullptr;
        return static_cast<ParticleSystemWindow*>(w);
    }
    double SystemGlobal(ParticleSystemWindow* w, char const* lua, char const* name)
    {
        // The Lua runs in the particle system's own script, which holds the functions and inputs
        // registered for the particles.
        w->GetSystem().GetScript()->DoLuaString(str(lua));
        return w->GetSystem().GetScript()->GetGlobalNumber(str(name));
    }
};

TEST_F(ParticleWindowTest, InitialStartTimeIsOneStep)
{
    WriteAsset("fx/drift.lua", kDrift);
    ParticleSystemWindow* w = Make("script = 'assets/fx/drift.lua', initialstarttime = 2000.7");
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(w->GetTypeName(), "ParticleSystemWindow");
    // kDrift makes 20 particles a second, so a 2000.7 ms run-ahead leaves 40. Matching one
    // Update(2000) particle for particle shows it is a single step and the .7 leaves no trace.
    TLuaParticleSystem reference;
    ASSERT_TRUE(reference.Init(str(kDrift)));
    reference.Update(2000);
    EXPECT_EQ(w->GetSystem().GetParticleCount(), 40u);
    EXPECT_EQ(Positions(w->GetSystem()), Positions(reference));
    // Two steps of 1000 ms give another picture.
    TLuaParticleSystem twice;
    ASSERT_TRUE(twice.Init(str(kDrift)));
    twice.Update(1000);
    twice.Update(1000);
    EXPECT_NE(Positions(twice), Positions(reference));
}

TEST_F(ParticleWindowTest, OnlyTheKnownFunctionsAreRegistered)
{
    WriteAsset("fx/pick.lua", "SetNumParticles(4)\n"
                              "pPosition:Init(Vec2(fRandom(7, 1, 9, 0), 0))\n"
                              "function Update(s) end\n");
    // The sum is 1 for fRandom, 2 for fSin, 4 for fNormalize and 8 for fBogus, so 1 means only
    // fRandom was registered.
    ParticleSystemWindow* w = Make("script = 'assets/fx/pick.lua', functions = { 'fRandom', 'fBogus', 'print' }");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->GetSystem().GetInitStream().empty());
    EXPECT_EQ(SystemGlobal(w, "has = (fRandom ~= nil and 1 or 0) + (fSin ~= nil and 2 or 0) + "
                              "(fNormalize ~= nil and 4 or 0) + (fBogus ~= nil and 8 or 0)",
                           "has"),
              1);
    // fRandom(7, 1, 9, 0) gives 7 weight 1 and 9 weight 0, so x is always 7.
    w->GetSystem().CreateParticles(1);
    std::vector<float> const p = Positions(w->GetSystem());
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0], 7);
}

TEST_F(ParticleWindowTest, DataEntriesBecomeConstantInputs)
{
    WriteAsset("fx/target.lua", "SetNumParticles(4)\n"
                                "pPosition:Init(gTarget)\n"
                                "function Update(s) end\n");
    // Each entry becomes a constant input named by its key, sized by its list length: 2, 0 and 5.
    ParticleSystemWindow* w = Make("script = 'assets/fx/target.lua', "
                                   "data = { gTarget = { 400, 300 }, gEmpty = {}, gWide = { 1, 2, 3, 4, 5 } }");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetDataSources().size(), 3u);
    int seen = 0;
    for (auto const& source : w->GetDataSources()) {
        if (source->mName == str("gTarget")) {
            EXPECT_EQ(source->m_size, 2);
            EXPECT_EQ(source->m_value.x, 400);
            EXPECT_EQ(source->m_value.y, 300);
            ++seen;
        } else if (source->mName == str("gEmpty")) {
            EXPECT_EQ(source->m_size, 0);
            ++seen;
        } else if (source->mName == str("gWide")) {
            EXPECT_EQ(source->m_size, 5);
            ++seen;
        }
    }
    EXPECT_EQ(seen, 3);
    w->GetSystem().CreateParticles(1);
    EXPECT_EQ(Positions(w->GetSystem()), (std::vector<float>{400, 300}));
}

TEST_F(ParticleWindowTest, FrozenUnderAModalAndOnScreen)
{
    // A white texture tinted red, on one particle starting at (50, 0), falling 100 pixels a second
    // and remade when none is left.
    unsigned char const white[4] = {255, 255, 255, 255};
    WriteImage("fx/dot.png", 8, 8, white);
    WriteAsset("fx/dot.lua", "SetNumParticles(1)\n"
                             "SetTexture('dot')\n"
                             "pScale:Init(2)\n"
                             "pColor:Init(Color(1, 0, 0, 1))\n"
                             "pPosition:Init(Vec2(50, 0))\n"
                             "pPosition:Anim(pPosition + fTimeScale(Vec2(0, 100)))\n"
                             "function Update(s) if GetParticleCount() == 0 then CreateParticles(1) end end\n");
    ParticleSystemWindow* w = Make("script = 'assets/fx/dot.lua'");
    ASSERT_NE(w, nullptr);
    Tick();
    // 500 ms at 100 pixels a second take it to y 50.
    Tick(500);
    std::vector<float> const moving = Positions(w->GetSystem());
    ASSERT_EQ(moving.size(), 2u);
    EXPECT_NEAR(moving[1], 50, 0.01);

    Draw();
    // At (50, 50) in the window at (100, 50): red on the screen.
    EXPECT_EQ(Pixel(150, 100).Red(), 255);
    EXPECT_EQ(Pixel(150, 100).Green(), 0);
    EXPECT_EQ(Pixel(150, 130).Red(), 0);

    // Under the cover modal a second of ticks leaves the position unchanged.
    Lua("PushModal( 'cover' )");
    Frames(1);
    Tick(500);
    Tick(500);
    EXPECT_EQ(Positions(w->GetSystem()), moving);
    Lua("PopModal( 'cover' )");
    // Once the cover is gone, 100 ms add only 10 pixels, so the covered second is not caught up.
    Tick(100);
    EXPECT_NEAR(Positions(w->GetSystem())[1], 60, 0.01);
}

}  // namespace
}  // namespace frameworktest
