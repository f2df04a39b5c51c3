// Particle systems without drawing: descriptions compiled into streams (read
// back as data), the particle library's helpers, loading from text and
// files, one-script mode, bad descriptions, and the pool advanced by hand
// with chosen elapsed times.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nblib/base/config.h"
#include "nblib/files/file.h"
#include "nblib/lua/lua.h"
#include "nblib/render/luaparticlesystem.h"
#include "nblib/render/particlecollection.h"
#include "nblib/render/particlerenderer.h"
#include "nblib/script/script.h"

namespace {

using Strings = std::vector<std::string>;
using Floats = std::vector<float>;

// Formats with %g so whole values print without a decimal point and fractions in shortest form: 1
// gives "1", 0.5 gives "0.5". The expected strings in the compile table depend on this form.
std::string Number(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

// A stream as text: constants as numbers or "(x,y)", member reads as
// "m<base>:<size>", operators as "<class>/<operand count>".
Strings Describe(TLuaParticleSystem::Stream const& stream)
{
    // One string per instruction, in stream order. The stream is postfix: operands come before the
    // operator that consumes them, and an assignment ends with the member's base and width pushed
    // as plain numbers, so "pScale:Init(2)" reads "2", "4", "1", "FAssign/3".
    Strings out;
    for (TLuaParticleSystem::PInstruction const& in : stream) {
        TParticleFunction* f = in.mFunction.get();
        // Constant pushes are checked first, one vector width at a time. A push of any other width
        // falls through to the last branch and prints as its class name.
        if (auto* p = dynamic_cast<FPush<float>*>(f)) {
            out.push_back(Number(p->GetValue()));
        } else if (auto* p2 = dynamic_cast<FPush<TVec2>*>(f)) {
            out.push_back("(" + Number(p2->GetValue().x) + "," + Number(p2->GetValue().y) + ")");
        } else if (auto* p3 = dynamic_cast<FPush<TVec3>*>(f)) {
            TVec3 const& v = p3->GetValue();
            out.push_back("(" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + ")");
        } else if (auto* p4 = dynamic_cast<FPush<TVec4>*>(f)) {
            TVec4 const& v = p4->GetValue();
            out.push_back("(" + Number(v.x) + "," + Number(v.y) + "," + Number(v.z) + "," + Number(v.w) + ")");
        } else if (auto* get = dynamic_cast<FGetParticleParam*>(f)) {
            // A member read prints its base and width, so "m5:4" is pColor's four floats starting
            // at float 5.
            out.push_back("m" + std::to_string(get->GetIndex()) + ":" + std::to_string(get->GetWidth()));
        } else {
            // Everything else prints its class name and mCount, the number of operands it takes
            // from the stack. FAssign counts the value, the base and the width as three.
            out.push_back(std::string(f->GetTypeName()) + "/" + std::to_string(in.mCount));
        }
    }
    return out;
}

class ParticleSystemTest : public testing::Test {
protected:
    // Clearing the config after each test keeps one-script mode, which several tests switch on,
    // from leaking into the next test.
    void TearDown() override { TConfig::Clear(); }

    // Runs Lua in the system's state.
    static void Lua(TLuaParticleSystem& system, char const* text) { system.GetScript()->DoLuaString(text); }
    // The tests treat an empty result as a global that is unset.
    static std::string Global(TLuaParticleSystem& system, char const* name)
    {
        return system.GetScript()->GetGlobalString(name).c_str();
    }
    static std::vector<float*> Live(TLuaParticleSystem& system)
    {
        auto const& live = system.GetParticles()->GetLive();
        return std::vector<float*>(live.begin(), live.end());
    }
};

// One row of the compile table: the statement, whether it should land in the anim stream (true) or
// the init stream (false), and the expected Describe output.
struct CompileCase {
    char const* description;
    bool anim;
    Strings stream;
};

// Lets gtest name a failing row by its statement.
std::ostream& operator<<(std::ostream& out, CompileCase const& c) { return out << c.description; }

class CompileTable : public ParticleSystemTest, public testing::WithParamInterface<CompileCase> {};

TEST_P(CompileTable, AppendsTheStatement)
{
    // Each row compiles into a fresh system, so the expected stream holds that statement alone and
    // the other stream must stay empty.
    CompileCase const& c = GetParam();
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init(c.description));
    EXPECT_EQ(Describe(c.anim ? system.GetAnimStream() : system.GetInitStream()), c.stream) << c.description;
    EXPECT_TRUE((c.anim ? system.GetInitStream() : system.GetAnimStream()).empty());
}

// Worked rows: "pColor:Anim(pColor * 0.5)" reads pColor (m5:4), pushes 0.5, multiplies, then
// assigns to base 5 width 4. fGreater(pScale, 1) compiles as FLt with its operands swapped, 1 then
// pScale. Value(7) pushes nothing, which leaves only the assignment's base and width. A statement
// with no member, such as Anim(fDebug(...)), ends with its operator and no FAssign.
// SetUpGravity(100) adds a time-scaled (0,100) to a two-float member at base 10, past the ten
// standard floats.
INSTANTIATE_TEST_SUITE_P(
    Particles, CompileTable,
    testing::Values(
        CompileCase{"pPosition:Init(Vec2(1, 2))", false, {"(1,2)", "0", "2", "FAssign/3"}},
        CompileCase{"pColor:Anim(pColor * 0.5)", true, {"m5:4", "0.5", "FMul/2", "5", "4", "FAssign/3"}},
        CompileCase{"pPosition:Init(Vec2(pScale, 3))", false, {"m4:1", "3", "FVec/2", "0", "2", "FAssign/3"}},
        CompileCase{"pScale:Init(Value(7))", false, {"4", "1", "FAssign/3"}},
        CompileCase{"pScale:Init(pPosition[2])", false, {"0", "2", "FIndex/2", "4", "1", "FAssign/3"}},
        CompileCase{"pScale:Init((Vec2(3, 4) * 2)[2])",
                    false,
                    {"(3,4)", "2", "FMul/2", "2", "FVIndex/2", "4", "1", "FAssign/3"}},
        CompileCase{"pScale:Init(fPick(1, 2, 3, 4, 5))",
                    false,
                    {"1", "2", "3", "4", "5", "FPick/5", "4", "1", "FAssign/3"}},
        CompileCase{"pColor:Init(Color(1, 0.5, 0.25, 1))", false, {"(1,0.5,0.25,1)", "5", "4", "FAssign/3"}},
        CompileCase{"pUp:Init(-pUp)", false, {"m2:2", "FUnm/1", "2", "2", "FAssign/3"}},
        CompileCase{"pScale:Init(fGreater(pScale, 1))", false, {"1", "m4:1", "FLt/2", "4", "1", "FAssign/3"}},
        CompileCase{"Anim(fDebug(pPosition, fAge()))", true, {"m0:2", "FAge/0", "FDebug/2"}},
        CompileCase{"pPosition:Anim(pPosition + fTimeScale(Vec2(10, 20)))",
                    true,
                    {"m0:2", "(10,20)", "FTimeScale/1", "FAdd/2", "0", "2", "FAssign/3"}},
        CompileCase{"SetUpGravity(100)",
                    true,
                    {"m10:2", "(0,100)", "FTimeScale/1", "FAdd/2", "10", "2", "FAssign/3"}},
        CompileCase{"pFrame:Init(fFade(fAge(), 0, 1000, 8))",
                    false,
                    {"FAge/0", "0", "1000", "8", "FFade/4", "9", "1", "FAssign/3"}}));

TEST_F(ParticleSystemTest, CompileParamGivesSizes)
{
    TLuaParticleSystem system;
    Lua(system, "local v, n, m, none, text = CompileParam(Vec2(1, 2)), CompileParam(3), CompileParam(pColor),"
                " CompileParam(Value(7)), CompileParam('text')"
                " sizes = tostring(v) .. ',' .. tostring(n) .. ',' .. tostring(m) .. ',' .. tostring(none) .. ','"
                " .. tostring(text)");
    // CompileParam reports the float width of what it is given: 2 for a Vec2, 1 for a number, 4
    // for pColor, nil for Value(7) and 0 for a string.
    EXPECT_EQ(Global(system, "sizes"), "2,1,4,nil,0");
}

TEST_F(ParticleSystemTest, LongOperandListsUseTheSizePool)
{
    TLuaParticleSystem system;
    // Init appends to the streams the system already holds. The three-operand pick compiles to
    // seven instructions (three constants, FPick, base, width, FAssign), so the five-operand pick
    // that follows has its operator at index 7 + 5.
    ASSERT_TRUE(system.Init("pScale:Init(fPick(1, 2, 3))"));
    // Three operand sizes fit in the instruction's inline array, so nothing is taken from the
    // shared size pool.
    EXPECT_EQ(system.GetSizePoolUsed(), 0);
    ASSERT_TRUE(system.Init("pScale:Init(fPick(1, 2, 3, 4, 5))"));
    // Five sizes do not fit inline. The instruction takes five from the pool, one per float
    // constant, so mSizes points into the pool instead of at mInlineSizes.
    EXPECT_EQ(system.GetSizePoolUsed(), 5);
    TLuaParticleSystem::PInstruction const& pick = system.GetInitStream()[7 + 5];
    EXPECT_EQ(pick.mCount, 5);
    EXPECT_NE(pick.mSizes, pick.mInlineSizes);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pick.mSizes[i], 1);
    // Copies of the stream keep pointing at their own inline sizes.
    TLuaParticleSystem::Stream copy = system.GetInitStream();
    EXPECT_EQ(copy[0].mSizes, copy[0].mInlineSizes);
}

TEST_F(ParticleSystemTest, StandardMembersComeFirst)
{
    TLuaParticleSystem system;
    // Before any description runs, a particle is just the ten standard floats.
    EXPECT_EQ(system.GetParticleSize(), 10);
    Lua(system, "local t = {} for _, m in ipairs({pPosition, pUp, pScale, pColor, pFrame}) do"
                " local b, s = GetParticleMemberParts(m) table.insert(t, b .. ':' .. s) end"
                " parts = table.concat(t, ' ')");
    // As base:width, the standard members pack the ten floats in order: position 0-1, up 2-3,
    // scale 4, color 5-8, frame 9.
    EXPECT_EQ(Global(system, "parts"), "0:2 2:2 4:1 5:4 9:1");
    Lua(system, "local b, s = GetParticleMemberParts(Allocate(3)) extra = b .. ':' .. s");
    // A new member is placed after the last float, so Allocate(3) gets base 10 and the particle
    // grows from 10 to 13 floats.
    EXPECT_EQ(Global(system, "extra"), "10:3");
    EXPECT_EQ(system.GetParticleSize(), 13);
}

TEST_F(ParticleSystemTest, LibraryHelpers)
{
    TLuaParticleSystem system;
    // Three 0.6-second steps against a one-second timeout report false, false, true.
    Lua(system, "local t = NewTimeout(1) timeouts = tostring(t(0.6)) .. ',' .. tostring(t(0.6)) .. ',' .."
                " tostring(t(0.6))");
    EXPECT_EQ(Global(system, "timeouts"), "false,false,true");
    Lua(system, "local g = NewParticleGenerator() counts = g(10, 250) .. ',' .. g(10, 250) .. ',' .. g(10, 250)"
                " .. ',' .. g(10, 250) same = tostring(g == ParticlesPerSecond)");
    // Ten particles a second over 250 ms is 2.5 per call. The generator hands out whole counts and
    // carries the half, giving 2, 3, 2, 3 over one second of calls.
    EXPECT_EQ(Global(system, "counts"), "2,3,2,3");
    EXPECT_EQ(Global(system, "same"), "true");
    // The GUI_ helpers hand back their defaults, so the pick's r and a are 1 and 4. The five blend
    // constants print as 0 to 4 in the order listed, which makes kBlendSubtractive 3.
    Lua(system, "local r, g, b, a = GUI_ColorPick(1, 2, 3, 4) picks = GUI_Slider(5) .. GUI_Texture('t') .. r .. a"
                " .. kBlendNormal .. kBlendOpaque .. kBlendAdditiveAlpha .. kBlendSubtractive .. kBlendMultiplicative"
                " .. kBlendMode");
    EXPECT_EQ(Global(system, "picks"), "5t1401234blendmode");
    Lua(system, "SetBlendMode(kBlendSubtractive)");
    // SetBlendMode passes the constant through to the 2D renderer as the same number, 3.
    EXPECT_EQ(static_cast<T2dParticleRenderer*>(system.GetRenderer())->GetBlendMode(), 3u);
    Lua(system, "local r = RandomRange(3, 5) local f = RandomFloat()"
                " randoms = tostring(r >= 3 and r <= 5 and f >= 0 and f < 1)");
    EXPECT_EQ(Global(system, "randoms"), "true");
}

TEST_F(ParticleSystemTest, DescriptionsFromTextAndFiles)
{
    TLuaParticleSystem system;
    // A description given as text has no folder.
    ASSERT_TRUE(system.Init("pScale:Init(2)"));
    EXPECT_EQ(std::string(system.GetFolder().c_str()), "");

    // A folder of our own, with assets/fx/spark.lua in it.
    std::filesystem::path const dir = std::filesystem::temp_directory_path() / ("nbparticles" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "assets/fx");
    std::ofstream(dir / "assets/fx/spark.lua") << "pScale:Init(3)\nfunction Update(s) end\n";
    std::ofstream(dir / "assets/fx/broken.lua") << "pScale:Init(\n";
    // Registers the folder's files, which are then loaded below by their assets/fx/ names.
    // spark.lua compiles, while broken.lua ends in the middle of a call.
    TFile::ScanFolderForResources((dir / "assets/fx").c_str(), "fx/");

    EXPECT_TRUE(system.Init("assets/fx/spark.lua"));
    // Loading from a file records the file's folder, with a trailing slash.
    EXPECT_EQ(std::string(system.GetFolder().c_str()), "assets/fx/");
    // The same system keeps the statement it compiled from text, so the file's pScale:Init(3)
    // follows pScale:Init(2) in one stream.
    EXPECT_EQ(Describe(system.GetInitStream()), (Strings{"2", "4", "1", "FAssign/3", "3", "4", "1", "FAssign/3"}));

    TLuaParticleSystem other;
    testing::internal::CaptureStderr();
    // A missing or unparsable file makes Init return false. A broken text description, by
    // contrast, is reported while Init still returns true. Stderr is captured here only to keep
    // the output quiet.
    EXPECT_FALSE(other.Init("assets/fx/missing.lua"));
    EXPECT_FALSE(other.Init("assets/fx/broken.lua"));
    testing::internal::GetCapturedStderr();
    // Neither failure leaves a compiled statement behind.
    EXPECT_TRUE(other.GetInitStream().empty());

    std::filesystem::remove_all(dir);
}

// A texture that is there but damaged is reported once, under its own
// name, not under the description's folder joined to it.
TEST_F(ParticleSystemTest, ADamagedTextureIsReportedByItsOwnName)
{
    // Uses a different folder name from the test above, so the two tests neither share nor remove
    // each other's files.
    std::filesystem::path const dir = std::filesystem::temp_directory_path() / ("nbparticletex" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "assets/fx");
    std::filesystem::create_directories(dir / "assets/anims");
    // An animation file with a header and nothing after it: present, yet it cannot load.
    std::ofstream(dir / "assets/anims/bad.anm") << "ANIM but nothing after";
    // glow.lua names the damaged file without its extension, and lost.lua names a texture that
    // does not exist. Both folders are registered before the descriptions are loaded.
    std::ofstream(dir / "assets/fx/glow.lua") << "SetTexture('assets/anims/bad')\nfunction Update(s) end\n";
    std::ofstream(dir / "assets/fx/lost.lua") << "SetTexture('anims/none')\nfunction Update(s) end\n";
    TFile::ScanFolderForResources((dir / "assets/fx").c_str(), "fx/");
    TFile::ScanFolderForResources((dir / "assets/anims").c_str(), "anims/");

    struct Case {
        char const* description;
        char const* named;
    } const cases[] = {{"assets/fx/glow.lua", "assets/anims/bad.anm"}, {"assets/fx/lost.lua", "anims/none"}};
    for (Case const& c : cases) {
        TLuaParticleSystem system;
        testing::internal::CaptureStderr();
        system.Init(c.description);
        std::string const log = testing::internal::GetCapturedStderr();
        // The name must appear, and a second search from just past the first must find nothing, so
        // it appears once. "assets/fx/a" would show the description's folder joined to the
        // texture's name.
        size_t const first = log.find(c.named);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(c.named, first + 1), std::string::npos) << log;
        EXPECT_EQ(log.find("assets/fx/a"), std::string::npos) << log;
    }
    std::filesystem::remove_all(dir);
}

// The demo's own effect: it compiles, and its embers rise and glow.
TEST_F(ParticleSystemTest, TheTitleScreensEmbers)
{
    // NB_SOURCE_DIR points at the source tree, so this loads the embers description from its
    // assets.
    TFile::ScanFolderForResources(NB_SOURCE_DIR "/assets/fx", "fx/");
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("assets/fx/embers.lua"));
    EXPECT_FALSE(system.GetInitStream().empty());
    EXPECT_FALSE(system.GetAnimStream().empty());
    // By the constant order checked in LibraryHelpers, 2 is kBlendAdditiveAlpha.
    EXPECT_EQ(static_cast<T2dParticleRenderer*>(system.GetRenderer())->GetBlendMode(), 2u);
    bool glowed = false;
    // 300 frames of 16 ms cover 4.8 seconds of simulated time.
    for (int frame = 0; frame < 300; ++frame) {
        system.Update(16);
        for (float const* p : Live(system)) {
            // p[8] is pColor's alpha, kept within 0 to 1. p[1] is the y position, which must stay
            // below 441.
            EXPECT_GE(p[8], 0.0f);
            EXPECT_LE(p[8], 1.0f);
            EXPECT_LT(p[1], 441.0f);
            // pFrame runs round the ember animation's eight frames.
            EXPECT_GE(p[9], 0.0f);
            EXPECT_LT(p[9], 8.0f);
            glowed = glowed || p[8] > 0.5f;
        }
    }
    EXPECT_GT(system.GetParticleCount(), 20u);
    EXPECT_LE(system.GetParticleCount(), 120u);
    EXPECT_TRUE(glowed);
}

TEST_F(ParticleSystemTest, OneScriptMode)
{
    // With this config, systems made afterwards share one Lua state, which the GetScript
    // comparison below checks.
    TConfig::SetConfig(TConfig::kLpsOneScript, "1");
    auto first = std::make_unique<TLuaParticleSystem>();
    ASSERT_TRUE(first->Init("SetNumParticles(5) function Update(s) seen1 = s CreateParticles(1) end"));
    // The library runs once: a value changed since stays.
    Lua(*first, "kBlendNormal = 99");
    auto second = std::make_unique<TLuaParticleSystem>();
    EXPECT_EQ(second->GetScript(), first->GetScript());
    EXPECT_EQ(Global(*second, "kBlendNormal"), "99");
    // A new system in the shared state starts at the ten standard floats.
    EXPECT_EQ(second->GetParticleSize(), 10);
    ASSERT_TRUE(second->Init("SetNumParticles(5) function Update(s) seen2 = s CreateParticles(2) end"));
    // Each Init in the shared state takes the next update id, so each system's Update can live
    // under its own global name.
    EXPECT_EQ(second->GetUpdateId(), first->GetUpdateId() + 1);

    first->Update(16);
    second->Update(16);
    first->Update(16);
    // first was updated twice at one particle per update, and second once at two, so each holds 2.
    EXPECT_EQ(first->GetParticleCount(), 2u);
    EXPECT_EQ(second->GetParticleCount(), 2u);
    // seen2 is read through first's state because there is only one, and second's Update wrote
    // 0.016 seconds into it.
    EXPECT_EQ(Global(*first, "seen2"), "0.016");
    // UpdateCall turns milliseconds into seconds with six decimals and calls Update followed by
    // the id. Id 0 calls plain Update.
    EXPECT_EQ(std::string(TLuaParticleSystem::UpdateCall(2, 16).c_str()), "Update2(0.016000);");
    EXPECT_EQ(std::string(TLuaParticleSystem::UpdateCall(0, 16).c_str()), "Update(0.016000);");

    // The first one leaves; its update function goes with it.
    std::string const name = "Update" + std::to_string(first->GetUpdateId());
    first.reset();
    // After destruction its Update<id> global reads empty, while second keeps running: one more
    // update adds 2 particles, 4 in all.
    EXPECT_EQ(Global(*second, name.c_str()), "");
    second->Update(16);
    EXPECT_EQ(second->GetParticleCount(), 4u);
}

TEST_F(ParticleSystemTest, BadDescriptionsReportAndTheGameGoesOn)
{
    TLuaParticleSystem system;
    testing::internal::CaptureStderr();
    // A syntax error in text is reported, yet Init still returns true and the system stays usable.
    EXPECT_TRUE(system.Init("pScale:Init("));
    // An operator name that nothing registered: reported as a value, its
    // operands taken back.
    EXPECT_TRUE(system.Init("Init(CreateValue(\"nope'); hacked = 1 --\", {1, 2}))"));
    std::string const report = testing::internal::GetCapturedStderr();
    // The report carries the unknown name exactly as given, and the text inside it did not run, so
    // hacked stays unset.
    EXPECT_NE(report.find("Type not found: nope'); hacked = 1 --"), std::string::npos) << report;
    EXPECT_EQ(Global(system, "hacked"), "");
    // Neither statement compiled anything.
    EXPECT_TRUE(system.GetInitStream().empty());

    // Too many floats, members, operands or pooled sizes: a script error,
    // and nothing of the statement compiled.
    testing::internal::CaptureStderr();
    // Allocate(300) would pass the 255-float limit, so the particle stays at 10 floats.
    EXPECT_TRUE(system.Init("big = Allocate(300)"));
    EXPECT_EQ(system.GetParticleSize(), 10);
    // Allocating one float at a time goes on until the particle reaches 255 floats; the remaining
    // calls of the 300 are refused.
    EXPECT_TRUE(system.Init("for i = 1, 300 do last = Allocate(1) end"));
    EXPECT_EQ(system.GetParticleSize(), 255);
    // A 300-operand pick passes the 255-operand limit, and none of it compiles.
    EXPECT_TRUE(system.Init("local t = {} for i = 1, 300 do t[i] = i end pScale:Init(CreateValue('fPick', t))"));
    EXPECT_TRUE(system.GetInitStream().empty());
    // Each fPick(1, 2, 3, 4) statement is eight instructions. 256 of the 300 compile and the rest
    // are refused whole, so the stream length is an exact multiple of eight and pool use stays
    // within kSizePoolBytes.
    EXPECT_TRUE(system.Init("for i = 1, 300 do pScale:Init(fPick(1, 2, 3, 4)) end"));
    EXPECT_LE(system.GetSizePoolUsed(), TLuaParticleSystem::kSizePoolBytes);
    size_t const compiled = system.GetInitStream().size();
    EXPECT_EQ(compiled, 256u * 8u);
    // A tree too deep for the compiler.
    EXPECT_TRUE(system.Init("local v = pScale for i = 1, 5000 do v = v + 1 end pScale:Anim(v)"));
    EXPECT_TRUE(system.GetAnimStream().empty());
    std::string const errors = testing::internal::GetCapturedStderr();
    // Each kind of refusal is reported with its own text, checked here by substring.
    EXPECT_NE(errors.find("at most 255 floats"), std::string::npos) << errors;
    EXPECT_NE(errors.find("at most 255 operands"), std::string::npos) << errors;
    EXPECT_NE(errors.find("too many operands"), std::string::npos) << errors;

    // The state still compiles what is sound.
    EXPECT_TRUE(system.Init("pColor:Anim(pColor * 0.5)"));
    EXPECT_EQ(Describe(system.GetAnimStream()), (Strings{"m5:4", "0.5", "FMul/2", "5", "4", "FAssign/3"}));

    // Operator names must be identifiers.
    EXPECT_FALSE(system.RegisterFunction("bad name", nbParticleClassId(&FAddDynamicCreate)));
    EXPECT_FALSE(system.RegisterFunction("x() os = nil --", nbParticleClassId(&FAddDynamicCreate)));
    EXPECT_FALSE(system.RegisterFunction("fSum", 0));
    // A valid name with a real class id is accepted. Registered on a fresh system, fSum can be
    // called from descriptions and compiles as FAdd/2.
    EXPECT_TRUE(system.RegisterFunction("fSum", nbParticleClassId(&FAddDynamicCreate)));
    TLuaParticleSystem fresh;
    EXPECT_TRUE(fresh.RegisterFunction("fSum", nbParticleClassId(&FAddDynamicCreate)));
    EXPECT_TRUE(fresh.Init("pScale:Init(fSum(1, 2))"));
    EXPECT_EQ(Describe(fresh.GetInitStream()), (Strings{"1", "2", "FAdd/2", "4", "1", "FAssign/3"}));
}

// An Update that fails is reported once per system, with where it failed,
// and stops; a system beside it (sharing the state or not) runs on, and a
// new description runs again.
TEST_F(ParticleSystemTest, AFailingUpdateIsReportedOncePerSystem)
{
    // The same checks run twice: once with a Lua state per system and once with one shared state.
    for (char const* oneScript : {"", "1"}) {
        SCOPED_TRACE(*oneScript ? "one script" : "a script each");
        TConfig::SetConfig(TConfig::kLpsOneScript, oneScript);
        // Each made and described in turn: a shared state binds its
        // functions to the system made last.
        TLuaParticleSystem broken;
        // Update creates one particle and then fails at its fifth line by indexing nil, so broken
        // holds one particle when it stops.
        ASSERT_TRUE(broken.Init("SetNumParticles(50)\nfunction Update(s)\n  CreateParticles(1)\n  local t = nil\n"
                                "  t.x = 1\nend\n"));
        TLuaParticleSystem sound;
        ASSERT_TRUE(sound.Init("SetNumParticles(50) function Update(s) CreateParticles(1) end"));
        testing::internal::CaptureStderr();
        // Over 20 frames, sound creates one particle per frame, 20 in all, whatever happens to
        // broken.
        for (int frame = 0; frame < 20; ++frame) {
            broken.Update(16);
            sound.Update(16);
        }
        std::string const report = testing::internal::GetCapturedStderr();
        EXPECT_EQ(broken.GetParticleCount(), 1u);
        EXPECT_EQ(sound.GetParticleCount(), 20u);
        // Exactly one "Lua error:" appears across the 20 frames, carrying the failing line (:5:)
        // and a stack traceback.
        size_t const first = report.find("Lua error:");
        ASSERT_NE(first, std::string::npos) << report;
        EXPECT_EQ(report.find("Lua error:", first + 1), std::string::npos) << report;
        EXPECT_NE(report.find(":5: attempt to index local `t'"), std::string::npos) << report;
        EXPECT_NE(report.find("stack traceback:"), std::string::npos) << report;

        // A new description brings a new Update, and broken runs again: one more particle, 2 in
        // all.
        ASSERT_TRUE(broken.Init("function Update(s) CreateParticles(1) end"));
        broken.Update(16);
        EXPECT_EQ(broken.GetParticleCount(), 2u);
        // Cleared so the next pass starts from the default config before it sets its own.
        TConfig::Clear();
    }
}

TEST_F(ParticleSystemTest, PoolSizesAreChecked)
{
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("SetNumParticles(10)"));
    testing::internal::CaptureStderr();
    // Both a negative size and one of a billion are reported and ignored, so the pool keeps its 10
    // slots of 10 floats.
    system.SetNumParticles(-1);
    system.SetNumParticles(1000000000);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(system.GetParticles()->GetPoolSize(), 10);
    EXPECT_EQ(system.GetParticles()->GetFloatsPerParticle(), 10);
}

// --- The pool and the update ---

TEST_F(ParticleSystemTest, CreationKeepsABalance)
{
    TLuaParticleSystem system;
    // With no pool, the request is dropped and the balance stays 0, with nothing owed for later.
    system.CreateParticles(5);  // no pool yet
    EXPECT_EQ(system.GetCreateBalance(), 0);
    ASSERT_TRUE(system.Init("SetNumParticles(10)"));
    // Four half-particle requests give 2 whole particles in total.
    for (int frame = 0; frame < 4; ++frame)
        system.CreateParticles(0.5f);
    EXPECT_EQ(system.GetParticleCount(), 2u);
    // A request for 3.2 more yields 4 particles, and the balance records the overshoot: 3.2 − 4 =
    // −0.8.
    system.CreateParticles(3.2f);
    EXPECT_EQ(system.GetParticleCount(), 6u);
    EXPECT_NEAR(system.GetCreateBalance(), -0.8f, 1e-5);

    TLuaParticleSystem full;
    ASSERT_TRUE(full.Init("SetNumParticles(3)"));
    full.CreateParticles(3);
    ASSERT_EQ(full.GetParticleCount(), 3u);
    // With all 3 slots taken, asking for 5 creates none, and the balance is left at 4 rather than
    // 0.
    full.CreateParticles(5);
    EXPECT_EQ(full.GetParticleCount(), 3u);
    EXPECT_FLOAT_EQ(full.GetCreateBalance(), 4);
}

TEST_F(ParticleSystemTest, NewParticlesStartFromThePrototype)
{
    TLuaParticleSystem system;
    // The scale's time-scaled term contributes 0 at creation, so pScale is 2. The two allocated
    // floats follow the standard ten.
    ASSERT_TRUE(system.Init("pExtra = Allocate(2) SetNumParticles(2) pScale:Init(fTimeScale(Vec2(5, 5))[1] + 2)"));
    system.CreateParticles(1);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    float const* p = Live(system)[0];
    // The prototype holds position (0,0), up (0,-1), color (1,1,1,1), frame 0 and zeros in the
    // allocated floats. Only the scale comes from the init stream.
    EXPECT_EQ(Floats(p, p + 12), (Floats{0, 0, 0, -1, 2, 1, 1, 1, 1, 0, 0, 0}));
}

TEST_F(ParticleSystemTest, ListsMoveInOrder)
{
    TLuaParticleSystem system;
    // Each pass adds 1 to pScale, which starts at 1. fExpire is compiled before the pScale
    // statement, so it tests the value left by the previous pass.
    ASSERT_TRUE(system.Init("SetNumParticles(3) Anim(fExpire(fLess(1.5, pScale))) pScale:Anim(pScale + 1)"));
    // Particles sit ten floats apart in one block. The first slot taken is the block's start, and
    // the next is ten floats on.
    float* const block = system.GetParticles()->GetBlock();
    system.CreateParticles(1);
    system.ProcessParticles(16);  // the first reaches 2
    system.CreateParticles(1);
    // The live list keeps creation order.
    EXPECT_EQ(Live(system), (std::vector<float*>{block, block + 10}));
    // The first expires in this pass; what follows fExpire still ran for it.
    system.ProcessParticles(16);
    EXPECT_EQ(Live(system), (std::vector<float*>{block + 10}));
    auto const& freeList = system.GetParticles()->GetFree();
    // The expired slot goes to the back of the free list, behind the unused third slot at block +
    // 20.
    EXPECT_EQ(std::vector<float*>(freeList.begin(), freeList.end()), (std::vector<float*>{block + 20, block}));
    // The expiring particle still ran the pScale statement, so 2 became 3, while the second
    // particle went from 1 to 2.
    EXPECT_EQ(block[4], 3);
    EXPECT_EQ(block[14], 2);
}

TEST_F(ParticleSystemTest, ExpiringInTheInitStreamStillCreates)
{
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("SetNumParticles(3) Init(fExpire(1))"));
    // Expiring during init does not undo creation: both requested particles stay live.
    system.CreateParticles(2);
    EXPECT_EQ(system.GetParticleCount(), 2u);
}

TEST_F(ParticleSystemTest, UpdateRunsTheScriptThenTheParticles)
{
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init(
        "SetNumParticles(20)\n"
        "local gen = NewParticleGenerator()\n"
        "pPosition:Anim(pPosition + fTimeScale(Vec2(10, 20)))\n"
        "function Update(s) seconds = s CreateParticles(gen(10, s * 1000)) counted = GetParticleCount()"
        " if counted >= 7 then Done() end end\n"));
    // Update hands the 250 ms to the script as 0.25 seconds. gen(10, 250) gives 2 of the 2.5
    // particles owed.
    system.Update(250);
    EXPECT_EQ(Global(system, "seconds"), "0.25");
    EXPECT_EQ(system.GetParticleCount(), 2u);
    // Created in the update, moved in the same pass.
    EXPECT_FLOAT_EQ(Live(system)[0][0], 2.5f);
    // Both particles moved by (10, 20) × 0.25 = (2.5, 5) in the same call that created them.
    EXPECT_FLOAT_EQ(Live(system)[0][1], 5.0f);
    system.Update(250);
    // With the carried half, the second call creates 3 more, making 5.
    EXPECT_EQ(system.GetParticleCount(), 5u);
    EXPECT_FALSE(system.IsDone());
    // The third call reaches 7 and calls Done, yet the fourth still creates 3 more, giving 10.
    // Done marks the system without stopping its Update.
    system.Update(250);
    system.Update(250);
    EXPECT_EQ(system.GetParticleCount(), 10u);
    EXPECT_TRUE(system.IsDone());
    // The first particle has moved four times: 4 × 2.5 = 10 along x.
    EXPECT_FLOAT_EQ(Live(system)[0][0], 10.0f);
}

TEST_F(ParticleSystemTest, ACompoundStreamRunsToItsEnd)
{
    TLuaParticleSystem system;
    // pVelocity lands at floats 10-11 and pAge at float 12, after the standard ten.
    ASSERT_TRUE(system.Init("SetNumParticles(4)\n"
                            "pVelocity = Allocate(2)\n"
                            "pAge = Allocate(1)\n"
                            "pVelocity:Init(f2dRadius(fRange(10, 40)) + Vec2(0, -30))\n"
                            "pAge:Init(1000)\n"
                            "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
                            "pAge:Anim(pAge + fAge())\n"
                            "pColor:Anim(fAlpha(pColor, fFade(pAge, 1, 4000, 0)))\n"
                            "pScale:Anim(fFade(pAge, 1, 4000, 0.5))\n"
                            "Anim(fExpire(fLess(2500, pAge)))\n"
                            "pFrame:Anim(pFrame + 1)\n"));
    system.CreateParticles(1);
    // In one second pAge goes from its initial 1000 to 2000, because the statement adds the 1000
    // ms elapsed.
    system.ProcessParticles(1000);
    ASSERT_EQ(system.GetParticleCount(), 1u);
    float const* p = Live(system)[0];
    EXPECT_EQ(p[12], 2000);
    // At 2000 of the 4000 fade, alpha is halfway from 1 to 0, which is 0.5. Scale is halfway from
    // 1 to 0.5, which is 0.75.
    EXPECT_FLOAT_EQ(p[8], 0.5f);
    EXPECT_FLOAT_EQ(p[4], 0.75f);
    EXPECT_EQ(p[9], 1);
    // Velocity is a random radius of 10 to 40 plus (0,-30), so its distance from (0,-30) lies in
    // that range.
    float const speed = std::hypot(p[10], p[11] + 30);
    EXPECT_GE(speed, 10);
    EXPECT_LE(speed, 40);
    // Position started at 0 and moved by velocity × 1 second, so its x equals the velocity's x.
    EXPECT_FLOAT_EQ(p[0], p[10]);
    // 600 ms more takes pAge to 2600, past 2500, so the particle expires.
    system.ProcessParticles(600);
    EXPECT_EQ(system.GetParticleCount(), 0u);
}

TEST_F(ParticleSystemTest, AFailedOperatorStopsTheStreamForThatParticle)
{
    TLuaParticleSystem system;
    // The pFrame statement fails for the particle. The pScale statement before it ran, while the
    // pColor statement after it did not, leaving red at the prototype's 1.
    ASSERT_TRUE(system.Init("SetNumParticles(2) pScale:Anim(pScale + 1) pFrame:Anim(pPosition * pPosition)"
                            " pColor:Anim(Color(0, 0, 0, 0))"));
    system.CreateParticles(1);
    system.ProcessParticles(16);
    float const* p = Live(system)[0];
    EXPECT_EQ(p[4], 2);   // ran
    EXPECT_EQ(p[5], 1);   // skipped after the failure
}

TEST_F(ParticleSystemTest, MembersAllocatedAfterThePoolGetRoom)
{
    TLuaParticleSystem system;
    // pLate is allocated after SetNumParticles built the pool. The pool keeps its 2 slots and
    // widens each one to 13 floats.
    ASSERT_TRUE(system.Init("SetNumParticles(2) pLate = Allocate(3) pLate:Init(Vec3(7, 7, 7))"));
    EXPECT_EQ(system.GetParticles()->GetPoolSize(), 2);
    EXPECT_EQ(system.GetParticles()->GetFloatsPerParticle(), 13);
    system.CreateParticles(2);
    float const* block = system.GetParticles()->GetBlock();
    // The first particle's floats 10-12 hold the 7s. The second particle begins at float 13 with
    // position (0,0) and up (0,-1).
    EXPECT_EQ(Floats(block + 10, block + 17), (Floats{7, 7, 7, 0, 0, 0, -1}));
}

TEST_F(ParticleSystemTest, MembersBeyondTheParticleAreNotWritten)
{
    // In one-script mode a member allocated behind a guard belongs to the
    // first system only; the second has no room for it.
    TConfig::SetConfig(TConfig::kLpsOneScript, "1");
    TLuaParticleSystem first;
    // first allocates pVelocity in the shared state.
    ASSERT_TRUE(first.Init("RequireVelocity() SetNumParticles(2)"));
    TLuaParticleSystem second;
    ASSERT_TRUE(second.Init("RequireVelocity() SetNumParticles(2) pVelocity:Init(Vec2(5, 5)) pScale:Init(3)"));
    // second's RequireVelocity finds pVelocity already allocated and adds nothing, so second's
    // particles stay at ten floats.
    EXPECT_EQ(second.GetParticles()->GetFloatsPerParticle(), 10);
    second.CreateParticles(2);
    float const* block = second.GetParticles()->GetBlock();
    // pVelocity's base lies past second's ten floats, so floats 10-13 are the next particle's
    // untouched position and up.
    EXPECT_EQ(Floats(block + 10, block + 14), (Floats{0, 0, 0, -1}));
    EXPECT_EQ(block[4], 1);  // the stream stopped at the first failure
}

TEST_F(ParticleSystemTest, DestroyedSystemsLeaveNoCallableGlobals)
{
    TConfig::SetConfig(TConfig::kLpsOneScript, "1");
    // In the shared state, global functions are bound to the system made last. That is gone, so
    // kept holds gone's CreateParticles.
    auto keeper = std::make_unique<TLuaParticleSystem>();
    ASSERT_TRUE(keeper->Init("SetNumParticles(2)"));
    auto gone = std::make_unique<TLuaParticleSystem>();
    ASSERT_TRUE(gone->Init("SetNumParticles(2) kept = CreateParticles"));
    gone.reset();
    testing::internal::CaptureStderr();
    // Both calls are bound to gone, which no longer exists. They create nothing in keeper, and
    // whatever they print is captured.
    Lua(*keeper, "kept(1) CreateParticles(1)");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(keeper->GetParticleCount(), 0u);
}

}  // namespace
