// Model portals: the table's numbers, the model-info script and its fatal
// reports, the looping runs sampled tick by tick, the controller's rules for
// showing and hiding, and a portal frame drawn offscreen (also written as a
// PNG under the build folder for a look).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/motion/deltatime.h"
#include "framework/dialogue/model.h"
#include "framework/dialogue/modelportal.h"
#include "framework/motion/transform3d.h"
#include "framework/motion/transformmanager.h"
#include "tests/framework/core/lua_fixture.h"
#include "tests/framework/dialogue/mesh_fixture.h"
#include "tests/render/renderfixture.h"
#include "tests/support/errorlog.h"

namespace frameworktest {
namespace {

char const kPoses[] =
    "modelinfo = { states = { state00 = { position = { 0, 0, 1 }, rotation = { 0, 0, 0 } },\n"
    "                         state01 = { position = { 10, 4, 1 }, rotation = { 0, 2, 0 } } } }\n";

// A portal's world: the transform manager on a hand-driven frame time, and
// scripts as memory files.
class PortalTest : public testing::Test {
protected:
    PortalTest()
    {
        m_time = new DeltaTime();
        m_manager = new TransformManager();
        m_time->m_now = 1000;
    }
    ~PortalTest() override
    {
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
    }

    void Script(std::string const& name, std::string const& text)
    {
        m_files.Add(name, TBytes(text.begin(), text.end()));
    }
    std::unique_ptr<TLuaTable> Table(std::string const& text) { return m_lua.Table(text); }

    // One frame as the play screen and the framework tick run it: the
    // owner's update, then the transform manager's.
    void Frame(ModelPortalController& portals)
    {
        m_time->m_now += 16;
        portals.Update();
        m_manager->Update();
    }

    // Loads a portal while capturing what it reports.
    std::string LoadReporting(ModelPortalController& portals, char const* name, std::string const& table)
    {
        auto t = Table(table);
        return testsupport::ErrorLogOf([&] { portals.Load(str(name), t.get()); });
    }

    DeltaTime* m_time;
    TransformManager* m_manager;
    TMemoryFiles m_files;
    LuaTables m_lua;
};

TEST_F(PortalTest, AnimationTimeIsSaturatedAndCut)
{
    Script("p.lua", kPoses);
    struct {
        char const* value;
        unsigned int ms;
    } const cases[] = {{"-5", 0}, {"1500.7", 1500}, {"0.9", 0}, {"5e9", 4294967295u}, {"4294967295.5", 4294967295u},
                       {"nil", 0}, {"'250'", 250}};
    for (auto const& c : cases) {
        auto t = Table(std::string("{ timeanimation = ") + c.value + ", startalpha = 0.25, endalpha = 1, model = {} }");
        ModelPortal portal(str("p.lua"), t.get());
        EXPECT_EQ(portal.m_animationTime, c.ms) << c.value;
        EXPECT_FLOAT_EQ(portal.m_startAlpha, 0.25f);
        EXPECT_FLOAT_EQ(portal.m_endAlpha, 1.0f);
    }
}

TEST_F(PortalTest, PosesAreReadButNotApplied)
{
    Script("p.lua", kPoses);
    auto t = Table("{ model = { localmatrix = { 7, 8, 9 } } }");
    ModelPortal portal(str("p.lua"), t.get());
    ASSERT_TRUE(portal.IsUsable());
    EXPECT_EQ(portal.m_position1.x, 10.0f);
    EXPECT_EQ(portal.m_rotation1.y, 2.0f);
    EXPECT_EQ(portal.GetModel()->m_position.x, 7.0f);  // the model's own placement until the first run
    EXPECT_FALSE(portal.IsStartPending());
    EXPECT_EQ(m_manager->GetGroupCount(), 0u);
}

TEST_F(PortalTest, FaultsAreFatalWithTheirTexts)
{
    struct {
        char const* script;  // null: no file at all
        char const* said;
    } const cases[] = {
        {nullptr, "ERROR:Cannot run script 'bad.lua'!"},
        {"x = 1", "ERROR:Cannot find modalinfo table in 'bad.lua'!"},
        {"modelinfo = { }", "ERROR:No states table for ModelPortal!"},
        {"modelinfo = { states = { state01 = {} } }", "ERROR:No state00 table for ModelPortal "},
        {"modelinfo = { states = { state00 = {} } }", "ERROR:No state01 table for ModelPortal "},
        {"modelinfo = { states = { state00 = {}, state01 = {} } }", nullptr},
        {"modelinfo = %s", "ERROR:Cannot run script 'bad.lua'!"},  // does not compile
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "(no file)");
        TMemoryFiles files;
        if (c.script)
            files.Add("bad.lua", TBytes(c.script, c.script + std::string(c.script).size()));
        ModelPortalController portals;
        std::string const said = LoadReporting(portals, "bad.lua", "{ model = {} }");
        ModelPortal& portal = *portals.GetPortals().front();
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
            EXPECT_FALSE(portal.IsUsable());
            // Left without poses it does nothing: not shown, not updated.
            portals.Show(str("bad.lua"));
            EXPECT_EQ(portals.GetShown(), nullptr);
            portal.StartAnimation();
            portal.Update();
            EXPECT_EQ(m_manager->GetGroupCount(), 0u);
        } else {
            EXPECT_TRUE(portal.IsUsable()) << said;
            EXPECT_EQ(portal.m_position1.x, 0.0f);  // missing vectors read (0, 0, 0)
        }
    }

    // No model table at all.
    ModelPortalController portals;
    std::string const said = LoadReporting(portals, "p.lua", "{ timeanimation = 10 }");
    EXPECT_NE(said.find("ERROR:No model table for ModelPortal!"), std::string::npos) << said;
    EXPECT_EQ(portals.GetPortals().front()->GetModel(), nullptr);
    portals.Show(str("p.lua"));
    portals.Update();
    portals.Draw();
    EXPECT_EQ(portals.GetShown(), nullptr);
}

TEST_F(PortalTest, ThreeRunsJumpBackBetween)
{
    Script("p.lua", kPoses);
    ModelPortalController portals;
    auto t = Table("{ timeanimation = 1000, startalpha = 0, endalpha = 1, model = {} }");
    portals.Load(str("p.lua"), t.get());
    Model* model = portals.GetPortals()[0]->GetModel();
    portals.Show(str("p.lua"));
    ASSERT_NE(portals.GetShown(), nullptr);

    // Sampled after every frame: the x of the model and whether it is drawn.
    std::vector<float> xs;
    std::vector<bool> pending;
    int runs = 0;
    bool wasPending = true;
    for (int frame = 0; frame < 4 * 64 && runs < 3; ++frame) {
        Frame(portals);
        bool const now = portals.GetShown()->IsStartPending();
        if (now && !wasPending)
            ++runs;
        wasPending = now;
        xs.push_back(model->m_position.x);
        pending.push_back(now);
    }
    EXPECT_EQ(runs, 3);
    // Within a run x only grows; between runs it jumps back toward 0.
    int jumps = 0;
    for (size_t i = 1; i < xs.size(); ++i) {
        if (xs[i] < xs[i - 1]) {
            ++jumps;
            EXPECT_LT(xs[i], 0.1f) << "frame " << i;
            EXPECT_FLOAT_EQ(xs[i - 1], 10.0f) << "a run ends at state01";
        }
    }
    EXPECT_EQ(jumps, 2);
    // The move is in the plane: z stays 1 as the poses say; y and the turn
    // and the fade end with the run.
    EXPECT_FLOAT_EQ(model->m_position.z, 1.0f);

    portals.Hide();
    EXPECT_EQ(portals.GetShown(), nullptr);
    EXPECT_EQ(m_manager->GetGroupCount(), 0u);
    float const stoppedAt = model->m_position.x;
    Frame(portals);
    EXPECT_EQ(model->m_position.x, stoppedAt);  // stays where the run left it
}

TEST_F(PortalTest, MissingEndRotationTurnsBackToZero)
{
    Script("q.lua", "modelinfo = { states = { state00 = { rotation = { 1, 2, 3 } }, state01 = { position = { 1 } } } }");
    ModelPortalController portals;
    auto t = Table("{ timeanimation = 100, model = {} }");
    portals.Load(str("q.lua"), t.get());
    Model* model = portals.GetPortals()[0]->GetModel();
    portals.Show(str("q.lua"));
    Frame(portals);
    Frame(portals);
    EXPECT_GT(model->m_rotation.z, 0.0f);
    EXPECT_LT(model->m_rotation.z, 3.0f);
    for (int i = 0; i < 20 && !portals.GetShown()->IsStartPending(); ++i)
        Frame(portals);
    EXPECT_TRUE(portals.GetShown()->IsStartPending());
    EXPECT_EQ(model->m_rotation.x, 0.0f);
    EXPECT_EQ(model->m_rotation.y, 0.0f);
    EXPECT_EQ(model->m_rotation.z, 0.0f);
}

TEST_F(PortalTest, ShowAndHideRules)
{
    Script("a", kPoses);
    Script("b", kPoses);
    ModelPortalController portals;
    for (char const* name : {"a", "b", "a"}) {
        auto t = Table("{ timeanimation = 100, model = {} }");
        portals.Load(str(name), t.get());
    }
    auto const& list = portals.GetPortals();
    portals.Show(str("a"));
    EXPECT_EQ(portals.GetShown(), list[0].get());  // the first of that name
    EXPECT_TRUE(list[0]->IsStartPending());
    portals.Show(str("b"));
    EXPECT_EQ(portals.GetShown(), list[0].get());  // one is shown already
    EXPECT_FALSE(list[1]->IsStartPending());
    portals.Hide();
    EXPECT_FALSE(list[0]->IsStartPending());
    portals.Show(str("b"));
    EXPECT_EQ(portals.GetShown(), list[1].get());
    portals.Hide();
    portals.Hide();  // nothing shown: nothing to do
    portals.Show(str("c"));
    EXPECT_EQ(portals.GetShown(), nullptr);  // unknown: nothing shown, nothing said
}

// Drawing: not while pending, drawn once the run starts.
class PortalDrawTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_time = new DeltaTime();
        m_manager = new TransformManager();
        m_time->m_now = 1000;
        m_files.Add("cube.mesh", Cube(250).Bytes());
        std::string const poses =
            "modelinfo = { states = { state00 = { position = { 0, 0 }, rotation = { 0, 0.3, 0 } },\n"
            "                         state01 = { position = { 0, 0 }, rotation = { 0.4, 0.9, 0 } } } }\n";
        m_files.Add("exit", TBytes(poses.begin(), poses.end()));
    }
    void TearDown() override
    {
        Singleton<TransformManager>::Destroy();
        Singleton<DeltaTime>::Destroy();
        RenderTest::TearDown();
    }
    void DrawFrame(ModelPortalController& portals)
    {
        ClearScreen(TColor{0.1f, 0.1f, 0.2f, 1});
        ASSERT_TRUE(mRenderer->BeginDraw(false));
        portals.Draw();  // opens its own 3D block
        EXPECT_FALSE(mRenderer->In3d());
        mRenderer->EndDraw(false);
    }

    DeltaTime* m_time;
    TransformManager* m_manager;
    TMemoryFiles m_files;
    LuaTables m_lua;
};

TEST_F(PortalDrawTest, DrawnOnlyOnceRunning)
{
    ModelPortalController portals;
    auto t = m_lua.Table(
        "{ timeanimation = 800, startalpha = 1, endalpha = 1, model = { model = 'cube.mesh', nearplane = 0.1, "
        "farplane = 100, fov = 0.7853982, material = { diffuse = { 0.9, 0.6, 0.2, 1 }, ambient = { 0.2, 0.2, 0.2, 1 } }, "
        "light = { direction = { 0, 0, -1 } } } }");
    portals.Load(str("exit"), t.get());
    TColor32 const background = [&] {
        DrawFrame(portals);
        return Pixel(400, 300);
    }();
    portals.Show(str("exit"));
    DrawFrame(portals);  // pending: not drawn
    EXPECT_EQ(Pixel(400, 300).mValue, background.mValue);

    for (int i = 0; i < 20; ++i) {
        m_time->m_now += 16;
        portals.Update();
        m_manager->Update();
    }
    DrawFrame(portals);
    TColor32 const lit = Pixel(400, 300);
    EXPECT_NE(lit.mValue, background.mValue);
    EXPECT_GT((lit.mValue >> 16) & 0xFF, (lit.mValue >> 8) & 0xFF);  // orange-ish

    // The frame, for a look.
    TPngSpec png;
    png.width = kWidth;
    png.height = kHeight;
    for (TColor32 c : mGL->Pixels(0, 0, kWidth, kHeight))
        png.samples.insert(png.samples.end(), {static_cast<unsigned char>(c.mValue >> 16),
                                               static_cast<unsigned char>(c.mValue >> 8),
                                               static_cast<unsigned char>(c.mValue),
                                               static_cast<unsigned char>(c.mValue >> 24)});
    TBytes const bytes = MakePng(png);
    std::ofstream(std::string(NB_BIN_DIR) + "/../portal-frame.png", std::ios::binary)
        .write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace
}  // namespace frameworktest
